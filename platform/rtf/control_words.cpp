/*
 * Maps the name of each control word the reader knows to a ControlWord: what the word does, how it
 * takes its parameter, its default parameter and, for named characters, the character. The mapping
 * is built once, on the first call to controlWord or controlWordNames, into a fixed
 * open-addressing table with linear probing and an FNV-1a hash. After that, a lookup hashes the
 * name and compares the slots it passes. Many names share one Word, so the reader handles aliases
 * such as \lin and \li alike.
 */
#include "control_words.h"

#include <array>
#include <cstring>

namespace rtf {

namespace {

// The control words the reader knows, in an open-addressing table: a
// document has a control word every few bytes, so the lookup is kept to a
// short hash and a compare.
class WordTable
{
public:
    // Probes from the name's hash to the first empty slot. Only the pointer is kept, not a copy,
    // so name must outlive the table; every caller in table() passes a string literal. The length
    // is stored in a quint8, so a name must be shorter than 256 bytes.
    void insert(const char *name, ControlWord info)
    {
        const QByteArrayView key(name);
        for (size_t i = hash(key);; i = (i + 1) % kSlots) {
            // A length of 0 marks an empty slot. This is why an empty name can never be stored.
            if (slots_[i].length == 0) {
                slots_[i] = Slot{name, quint8(key.size()), info};
                return;
            }
            // Every occupied slot passed on the way must hold a different name, so a name added
            // twice fails this assertion in debug builds.
            Q_ASSERT(slots_[i].length != key.size() || memcmp(slots_[i].name, name, size_t(key.size())) != 0);
        }
    }

    // Walks the same probe sequence as insert. Reaching an empty slot means the name was never
    // inserted, and a default ControlWord (Word::Unknown, WordKind::Unknown) is returned.
    ControlWord value(QByteArrayView key) const
    {
        // An empty name returns at once, rather than probing up to the next empty slot.
        if (key.isEmpty())
            return {};
        // The loop ends only because some slot is always empty. Both this loop and insert's rely
        // on the table never being filled, which kSlots being far above the number of names keeps
        // true.
        for (size_t i = hash(key);; i = (i + 1) % kSlots) {
            const Slot &slot = slots_[i];
            if (slot.length == 0)
                return {};
            // The length is compared first, so memcmp only runs on names of equal size.
            if (slot.length == key.size() && memcmp(slot.name, key.data(), size_t(key.size())) == 0)
                return slot.info;
        }
    }

    // Copies the stored names and sorts them bytewise, so the list has the same order however the
    // names fall in the slots.
    QList<QByteArray> names() const
    {
        QList<QByteArray> out;
        for (const Slot &slot : slots_)
            if (slot.length)
                out.append(QByteArray(slot.name, slot.length));
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    static constexpr size_t kSlots = 1024;  // well over twice the words known
    struct Slot
    {
        const char *name = nullptr;
        quint8 length = 0;
        ControlWord info;
    };
    // FNV-1a over the name's bytes (offset basis 2166136261, prime 16777619, in 32-bit
    // arithmetic), reduced modulo kSlots to a starting slot.
    static size_t hash(QByteArrayView key)
    {
        quint32 h = 2166136261u;
        for (char c : key)
            h = (h ^ uchar(c)) * 16777619u;
        return h % kSlots;
    }
    // Value-initialised, so every slot starts with length 0, that is, empty.
    std::array<Slot, kSlots> slots_{};
};

const WordTable &table()
{
    // Built by an immediately called lambda. C++ runs a function-local static's initialisation
    // once, even when the first calls are concurrent.
    static const WordTable t = [] {
        WordTable t;
        using K = WordKind;
        // add stores a word with its kind and default parameter. symbol stores Word::Special,
        // WordKind::Symbol and the character. destination is add with WordKind::Destination.
        auto add = [&t](const char *name, Word w, K kind, int defaultParam = 0) {
            t.insert(name, ControlWord{w, kind, defaultParam, 0});
        };
        auto symbol = [&t](const char *name, char16_t c) {
            t.insert(name, ControlWord{Word::Special, WordKind::Symbol, 0, c});
        };
        auto destination = [&add](const char *name, Word w) { add(name, w, K::Destination); };

        // The document's code page and default font.
        add("ansi", Word::Ansi, K::Flag); add("mac", Word::Mac, K::Flag);
        add("pc", Word::Pc, K::Flag); add("pca", Word::Pca, K::Flag);
        // Value words with no default given take 0, so a bare \deff means font 0.
        add("ansicpg", Word::AnsiCpg, K::Value); add("deff", Word::Deff, K::Value);

        // Destinations.
        destination("fonttbl", Word::FontTbl); destination("colortbl", Word::ColorTbl);
        destination("info", Word::Info); destination("title", Word::Title);
        // Text the document has no place for: headers, footers, footnotes
        // and comments. A file with them opens as an import.
        for (const char *name : {"header", "headerl", "headerr", "headerf", "footer", "footerl",
                                 "footerr", "footerf", "footnote", "annotation"})
            destination(name, Word::LeftOut);
        // What is not shown, and not missed when it is left out.
        for (const char *name : {"stylesheet", "atnid", "atnauthor", "atndate", "atnparent", "atntime",
                                 "atrfstart", "atrfend", "nonshppict", "objdata", "objclass", "objname",
                                 "objalias", "objsect", "pn", "pntxta", "pntxtb", "xe", "tc", "txe", "rxe",
                                 "bkmkstart", "bkmkend", "template", "revtbl", "filetbl", "private",
                                 "nonesttables", "levelnumbers", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc",
                                 "ftncn", "aftncn", "do", "datafield", "shptxt", "pgdsctbl", "mmath", "fchars",
                                 "lchars", "pict2", "comment", "author", "subject", "keywords", "operator",
                                 "doccomm", "company", "manager", "category", "hlinkbase", "rsidtbl",
                                 "generator", "themedata", "colorschememapping", "datastore", "latentstyles",
                                 "xmlnstbl", "listpicture", "falt", "panose", "fname", "userprops", "docvar",
                                 "formfield", "picprop", "blipuid", "background", "listname", "lfolevel",
                                 "liststylename", "NeXTGraphic"})
            destination(name, Word::SkipDestination);
        destination("pict", Word::Pict); destination("field", Word::Field);
        destination("fldinst", Word::FldInst); destination("fldrslt", Word::FldRslt);
        destination("upr", Word::Upr); destination("ud", Word::Ud);
        // These let their group's text stay where it was, except inside an object's head, where
        // route sends it to the body.
        for (const char *name : {"shppict", "result", "nesttableprops"})
            destination(name, Word::BodyDestination);
        destination("listtext", Word::ListText); destination("pntext", Word::PnText);
        destination("shp", Word::Shp); destination("shpinst", Word::ShpInst);
        destination("shprslt", Word::ShpRslt); destination("sn", Word::Sn); destination("sv", Word::Sv);
        destination("object", Word::Object);
        destination("listtable", Word::ListTbl); destination("listoverridetable", Word::ListOverrideTbl);
        destination("list", Word::List); destination("listlevel", Word::ListLevel);
        destination("leveltext", Word::LevelText); destination("listoverride", Word::ListOverride);

        // Lists.
        add("listid", Word::ListId, K::Value);
        // \levelnfcn is read exactly as \levelnfc.
        add("levelnfc", Word::LevelNfc, K::Value); add("levelnfcn", Word::LevelNfc, K::Value);
        // A bare \levelstartat means 1, through ControlWord::param(false, …).
        add("levelstartat", Word::LevelStartAt, K::Value, 1);
        add("levelfollow", Word::LevelFollow, K::Value);
        add("levelindent", Word::LevelIndent, K::Value);
        add("ls", Word::Ls, K::Value); add("ilvl", Word::Ilvl, K::Value);

        // Font and colour tables.
        add("f", Word::F, K::Value); add("fcharset", Word::FCharset, K::Value); add("cpg", Word::Cpg, K::Value);
        add("red", Word::Red, K::Value); add("green", Word::Green, K::Value); add("blue", Word::Blue, K::Value);

        // Characters.
        add("plain", Word::Plain, K::Flag); add("b", Word::B, K::Toggle); add("i", Word::I, K::Toggle);
        add("ul", Word::Ul, K::Toggle); add("ulnone", Word::UlNone, K::Flag); add("uldb", Word::UlDb, K::Toggle);
        for (const char *name : {"uld", "ulthd"})
            add(name, Word::UlD, K::Toggle);
        for (const char *name : {"uldash", "ulthdash", "ulldash", "ulthldash"})
            add(name, Word::UlDash, K::Toggle);
        for (const char *name : {"uldashd", "ulthdashd"})
            add(name, Word::UlDashD, K::Toggle);
        for (const char *name : {"uldashdd", "ulthdashdd"})
            add(name, Word::UlDashDD, K::Toggle);
        for (const char *name : {"ulwave", "ulhwave", "ululdbwave"})
            add(name, Word::UlWave, K::Toggle);
        add("ulth", Word::UlTh, K::Toggle); add("ulw", Word::UlW, K::Toggle);
        add("strike", Word::Strike, K::Toggle); add("striked", Word::Strike, K::Toggle);
        // A bare \fs gives param(false, x) = 24 rather than 0.
        add("fs", Word::Fs, K::Value, 24);
        add("cf", Word::Cf, K::Value); add("cb", Word::Cb, K::Value); add("chcbpat", Word::Cb, K::Value);
        add("highlight", Word::Highlight, K::Value);
        add("super", Word::Super, K::Flag); add("sub", Word::Sub, K::Flag);
        add("nosupersub", Word::NoSuperSub, K::Flag);
        add("up", Word::Up, K::Value, 6); add("dn", Word::Dn, K::Value, 6); add("v", Word::V, K::Toggle);
        // \loch maps to Word::Hich, the same Word as \hich.
        add("dbch", Word::Dbch, K::Flag); add("hich", Word::Hich, K::Flag); add("loch", Word::Hich, K::Flag);
        add("ab", Word::Ab, K::Toggle); add("ai", Word::Ai, K::Toggle); add("afs", Word::Afs, K::Value);

        // Paragraphs.
        add("pard", Word::Pard, K::Flag);
        add("ql", Word::Ql, K::Flag); add("qr", Word::Qr, K::Flag); add("qc", Word::Qc, K::Flag);
        // \qd is read as \qj.
        add("qj", Word::Qj, K::Flag); add("qd", Word::Qj, K::Flag);
        // \lin and \rin are read as \li and \ri.
        add("li", Word::Li, K::Value); add("lin", Word::Li, K::Value);
        add("ri", Word::Ri, K::Value); add("rin", Word::Ri, K::Value);
        add("fi", Word::Fi, K::Value); add("sb", Word::Sb, K::Value); add("sa", Word::Sa, K::Value);
        add("sl", Word::Sl, K::Value); add("slmult", Word::SlMult, K::Value);
        // A bare \itap means 1.
        add("intbl", Word::InTbl, K::Toggle); add("itap", Word::Itap, K::Value, 1);
        add("pagebb", Word::PageBb, K::Toggle); add("cbpat", Word::CbPat, K::Value);

        // Table rows and cells.
        add("trowd", Word::Trowd, K::Flag); add("cellx", Word::CellX, K::Value);
        add("clcbpat", Word::ClCbPat, K::Value);
        add("clmgf", Word::ClMgf, K::Flag); add("clmrg", Word::ClMrg, K::Flag);
        add("clvmgf", Word::ClVmgf, K::Flag); add("clvmrg", Word::ClVmrg, K::Flag);
        add("clbrdrt", Word::ClBrdrT, K::Flag); add("clbrdrl", Word::ClBrdrL, K::Flag);
        add("clbrdrb", Word::ClBrdrB, K::Flag); add("clbrdrr", Word::ClBrdrR, K::Flag);
        // Borders of paragraphs and rows: what follows them is not a cell's.
        for (const char *name : {"brdrt", "brdrb", "brdrl", "brdrr", "box", "trbrdrt", "trbrdrl", "trbrdrb",
                                 "trbrdrr", "trbrdrh", "trbrdrv"})
            add(name, Word::OtherBorder, K::Flag);
        add("brdrw", Word::BrdrW, K::Value); add("brdrcf", Word::BrdrCf, K::Value);
        for (const char *name : {"brdrs", "brdrth", "brdrsh", "brdrhair", "brdrtriple", "brdrengrave", "brdremboss"})
            add(name, Word::BrdrS, K::Flag);
        add("brdrdot", Word::BrdrDot, K::Flag);
        for (const char *name : {"brdrdash", "brdrdashsm", "brdrdashd", "brdrdashdd"})
            add(name, Word::BrdrDash, K::Flag);
        add("brdrdb", Word::BrdrDb, K::Flag);
        add("brdrnone", Word::BrdrNone, K::Flag); add("brdrnil", Word::BrdrNone, K::Flag);

        // Structure.
        add("par", Word::Par, K::Flag); add("sect", Word::Sect, K::Flag); add("column", Word::Par, K::Flag);
        // \lbr takes a number, unlike \line, but maps to the same Word::Line.
        add("page", Word::Page, K::Flag); add("line", Word::Line, K::Flag); add("lbr", Word::Line, K::Value);
        add("tab", Word::Tab, K::Flag);
        add("cell", Word::Cell, K::Flag); add("nestcell", Word::NestCell, K::Flag);
        add("row", Word::Row, K::Flag); add("nestrow", Word::NestRow, K::Flag);

        // Characters by name.
        symbol("emdash", 0x2014); symbol("endash", 0x2013); symbol("bullet", 0x2022);
        symbol("lquote", 0x2018); symbol("rquote", 0x2019); symbol("ldblquote", 0x201C);
        symbol("rdblquote", 0x201D); symbol("emspace", 0x2003); symbol("enspace", 0x2002);
        symbol("qmspace", 0x2005); symbol("zwj", 0x200D); symbol("zwnj", 0x200C); symbol("zwbo", 0x200B);
        symbol("zwnbo", 0xFEFF); symbol("ltrmark", 0x200E); symbol("rtlmark", 0x200F);
        add("u", Word::U, K::Value); add("uc", Word::Uc, K::Value, 1);

        // Pictures.
        add("pngblip", Word::PngBlip, K::Flag); add("jpegblip", Word::JpegBlip, K::Flag);
        // A bare \wmetafile means 1. \dibitmap and \wbitmap both map to DiBitmap.
        add("wmetafile", Word::WMetafile, K::Value, 1); add("emfblip", Word::EmfBlip, K::Flag);
        add("dibitmap", Word::DiBitmap, K::Value); add("wbitmap", Word::DiBitmap, K::Value);
        add("macpict", Word::OtherPicture, K::Flag); add("pmmetafile", Word::OtherPicture, K::Value);
        add("picw", Word::PicW, K::Value); add("pich", Word::PicH, K::Value);
        add("picwgoal", Word::PicWGoal, K::Value); add("pichgoal", Word::PicHGoal, K::Value);
        // A bare scale means 100, which PictureData::take treats as no scaling.
        add("picscalex", Word::PicScaleX, K::Value, 100); add("picscaley", Word::PicScaleY, K::Value, 100);
        return t;
    }();
    return t;
}

} // namespace

// A name absent from the table, the empty name included, yields Word::Unknown, which callers use
// to tell words they don't know.
ControlWord controlWord(QByteArrayView name)
{
    return table().value(name);
}

QList<QByteArray> controlWordNames()
{
    return table().names();
}

} // namespace rtf
