#include "destination_router.h"

namespace rtf {

std::optional<Route> route(Word word, const GroupState &group, const RouteContext &context)
{
    using D = Destination;
    using O = Opening;
    const D here = group.destination;
    const bool body = here == D::Body;
    // An object is kept as the file has it and written back whole: tables
    // inside it are the object's own, and read as the document's they
    // would change the document each time it is read again.
    const bool tables = !context.inObject;
    switch (word) {
    case Word::FontTbl: return Route{tables ? D::FontTable : D::Skip};
    case Word::ColorTbl: return Route{tables ? D::ColorTable : D::Skip};
    case Word::Info: return Route{tables ? D::Info : D::Skip};
    case Word::Title: return here == D::Info ? Route{D::Title, O::Title} : Route{D::Skip};
    case Word::SkipDestination: return Route{D::Skip};
    case Word::LeftOut: return Route{D::Skip, body ? O::LeftOut : O::Nothing};
    case Word::Pict:
        // A floating picture is a shape whose "pib" property holds it.
        if (body || here == D::ObjectHead || (here == D::ShapeValue && context.pictureProperty))
            return Route{D::Picture, O::Picture};
        return Route{D::Skip};
    case Word::Field: return Route{here, O::Field};
    case Word::FldInst: return Route{group.field >= 0 ? D::FieldInstruction : D::Skip};
    case Word::FldRslt:
        if (here == D::Skip)
            return Route{D::Skip};
        return Route{D::Body, group.field >= 0 ? O::FieldResult : O::Nothing};
    case Word::Upr: return Route{D::Upr, O::Upr};
    case Word::Ud: return Route{here == D::Upr ? group.uprOuter : here};
    // An object shows its result alone.
    case Word::BodyDestination: return Route{here == D::ObjectHead ? D::Body : here};
    case Word::ListText: return Route{here, O::ListText};
    case Word::PnText: return Route{here, O::ListText};
    case Word::ListTbl: return Route{tables ? D::ListTable : D::Skip};
    case Word::ListOverrideTbl: return Route{tables ? D::ListOverrideTable : D::Skip};
    case Word::List: return here == D::ListTable ? Route{here, O::List} : Route{D::Skip};
    case Word::ListLevel: return here == D::ListTable ? Route{here, O::ListLevel} : Route{D::Skip};
    case Word::LevelText: return here == D::ListTable ? Route{D::LevelText, O::LevelText} : Route{D::Skip};
    case Word::ListOverride:
        return here == D::ListOverrideTable ? Route{here, O::ListOverride} : Route{D::Skip};
    case Word::Shp: return Route{here, O::Shape};
    case Word::ShpInst: return Route{body ? D::Shape : D::Skip};
    case Word::ShpRslt:
        // What a reader shows for a shape it can't draw: not needed when
        // the shape's own picture was read.
        return Route{context.shapePictured || !body ? D::Skip : here};
    case Word::Sn: return here == D::Shape ? Route{D::ShapeName, O::ShapeName} : Route{D::Skip};
    case Word::Sv: return Route{here == D::Shape ? D::ShapeValue : D::Skip};
    case Word::Object:
        return body && !context.inObject ? Route{D::ObjectHead, O::Object} : Route{here, O::Nothing};
    default: return std::nullopt;
    }
}

} // namespace rtf
