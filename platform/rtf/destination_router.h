#pragma once

#include "group_state.h"

#include <optional>

namespace rtf {

// What opening a destination asks of the reader, besides sending the
// group's text somewhere else.
enum class Opening : quint8 {
    Nothing,
    Picture,       // a picture begins: its data and size follow
    Field,         // a field begins: its instruction, then its result
    FieldResult,   // the field's result is shown: a link if it is one
    Object,        // an embedded object, kept whole with its picture
    Shape,         // a drawing object: its picture property may follow
    ShapeName,     // the name of a shape property
    LeftOut,       // text the document has no place for (a header, a footnote)
    Title,
    List, ListLevel, LevelText, ListOverride,
    Upr,           // \upr: its ANSI half is skipped, its \ud half read
    ListText,      // \listtext, \pntext: a list label, held for the paragraph
};

struct Route
{
    Destination destination;
    Opening opening = Opening::Nothing;
};

// Where things stand when a destination word comes.
struct RouteContext
{
    bool pictureProperty = false;  // the shape property being read is its picture ("pib")
    bool shapePictured = false;    // the current shape's picture was read
    bool inObject = false;         // inside an embedded object
};

// Where a group's text goes after a destination word, given where it went
// before: nowhere (Skip) when the destination makes no sense there, a
// picture inside a font table say. No route for words that open no
// destination.
std::optional<Route> route(Word word, const GroupState &group, const RouteContext &context);

} // namespace rtf
