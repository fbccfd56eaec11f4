#!/usr/bin/env python3
"""Writes the fuzzers' seeds into a folder: make_seeds.py DIR

Small RTF documents, a few hundred bytes to a few KB each, one or more for
every part of the reader: code pages and Unicode, fonts, colours, lists,
fields, pictures, tables, shapes, objects, the info group, and broken
input. All of them are made here (standard library only); none is cut from
others' files.
"""
import os
import struct
import sys
import zlib


def png(w, h):
    raw = b"".join(b"\x00" + bytes((x * 37 + y * 11) & 0xFF for x in range(w * 3)) for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


WMF = bytes.fromhex("010009000003220000000000") + bytes.fromhex("0300000000000300")
DIB = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0) + bytes(16)

HEAD = (r"{\rtf1\ansi\ansicpg932\deff0\uc1{\fonttbl{\f0\froman\fcharset0 Times New Roman;}"
        r"{\f1\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}{\f2\fnil\fcharset2 Symbol;}"
        r"{\f3\fswiss\fcharset204 Arial Cyr;}{\f4\fnil\fcharset2 Wingdings;}}"
        r"{\colortbl;\red255\green0\blue0;\red0\green0\blue255;\red255\green255\blue0;}")


def doc(body, head=HEAD):
    return head + body + "}"


def list_table(nfc, start=1, text=r"\'02\'00.", follow=0, levels=1):
    lv = "".join(r"{\listlevel\levelnfc%d\levelstartat%d\levelfollow%d{\leveltext%s;}{\levelnumbers\'01;}"
                 r"\fi-360\li%d}" % (nfc, start, follow, text, 720 * (k + 1)) for k in range(levels))
    return (r"{\*\listtable{\list\listtemplateid1\listid7" + lv + r"{\listname ;}}}"
            r"{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}")


SEEDS = {
    # Text in every form the reader decodes.
    "text-codepages": doc(r"a\'82\'a0\'93\'fa{\f0 caf\'e9}{\f3 \'c4}{\f2 \'61\'b7}{\f4 \'4a} raw " + "\x93\xfa"),
    "text-unicode": doc(r"\uc2\u26085\'93\'fa\u26412\'96\'7b{\uc0\u12354}\u-10174?\u-8265?\u-4?\u0?\u10?x\u "),
    "text-specials": doc(r"\emdash\endash\bullet\lquote\rquote\~\-\_\tab\line a\par b\page c\sect d\column e"),
    "text-controls": doc("a\x01b\\'01c\\'7fd\\u31?e\tf\\u12?g\\'0d\\'0ah"),
    "text-upr": doc(r"{\upr{\'82\'a0}{\*\ud{\u12354?}}}"),
    "text-utf16": "\ufeff{\\rtf1 \u65e5\u672c {\\uc2 \u8a9e}\\u8364?}".encode("utf-16-le").decode("latin-1"),
    # Character and paragraph formats.
    "formats-chars": doc(r"{\b b}{\i i}{\ul u}{\uldb d}{\uld o}{\ulwave w}{\strike s}{\fs40 big}{\cf1 red}"
                         r"{\highlight3 mark}{\chcbpat2 shade}{\super sup}{\sub sub}{\up6 up}{\dn6 dn}{\v hid}"
                         r"{\b\i\plain reset}{\dbch\af1\afs36\ab\ai \'93\'fa}"),
    "formats-paras": doc(r"\pard\qc c\par\pard\qr\li720\ri360\fi-360\sb240\sa120 r\par\pard\sl360\slmult1 s\par"
                         r"\pard\sl-300\slmult0 e\par\pard\pagebb p\par"),
    # Fonts, colours, the info group.
    "fonts": (r"{\rtf1\ansi\ansicpg1252\deff1{\fonttbl{\f0\fnil\fcharset128{\*\panose 0}\'82\'6c\'82\'72 "
              r"\u26126?\'92\'a9{\*\falt MS Mincho};}{\f1\fcharset0\cpg1251 \'c4;}{\f2 Broken{\f3 Inner;}}"
              r"{\f4\fcharset134 \'d6\'d0;}}\f0 a\f1 b\f4 c\f9 d}"),
    "colors": r"{\rtf1{\colortbl;\red300\green-1\blue2147483647;;\red1;}\cf1 a\cf2 b\cf99 c\highlight1 d}",
    "info": doc(r"{\info{\title \'93\'fa\'96\'7b\u-240?}{\author \'8e\'84}{\creatim\yr2024}}x"),
    # Lists: every numbering, nesting, the limits.
    "list-decimal": doc(list_table(0) + r"\pard\ls1\ilvl0 one\par\pard\ls1 two\par{\listtext 3.\tab}\pard\ls1 three\par"),
    "list-letters-big": doc(list_table(4, 1000000000) + r"\pard\ls1 a\par\pard\ls1 b\par"),
    "list-roman-max": doc(list_table(1, 2147483647) + r"\pard\ls1 a\par\pard\ls1 b\par"),
    "list-negative": doc(list_table(2, -2147483648) + r"\pard\ls1 a\par"),
    "list-bullet-dbcs": doc(list_table(23, text=r"\'01\'81\'9c") + r"\pard\ls1 a\par"),
    "list-bullet-symbol": doc(list_table(23, text=r"\'01\u-3913 ?") + r"\pard\ls1\f2 a\par"),
    "list-levels": doc(list_table(0, 1, r"\'04\'00.\'01.", 1, 9) + r"\pard\ls1\ilvl0 a\par\pard\ls1\ilvl1 b\par"
                       r"\pard\ls1\ilvl8 c\par\pard\ls1\ilvl99 d\par\pard\ls2 e\par"),
    "list-legacy": doc(r"{\*\pn\pnlvlblt{\pntxtb\'b7}}{\pntext\'b7\tab}a\par{\listtext 1.\tab}b\par"),
    # Fields and links.
    "field-hyperlink": doc(r'''{\field{\*\fldinst {HYPERLINK "http://example.jp/\'93}{\'fa\u26412?}" \\l "x"}'''
                           r"{\fldrslt {\ul\cf2 link}}} {\field{\*\fldinst PAGE}{\fldrslt 3}}"),
    "field-nested": doc(r'''{\field{\*\fldinst {IF {\field{\*\fldinst PAGE}{\fldrslt 1}} = 1 "a"}}{\fldrslt a}}'''
                        r"{\field{\*\fldinst HYPERLINK}}{\fldrslt x}"),
    # Pictures.
    "picture-png": doc(r"a{\pict\pngblip\picw4\pich3\picwgoal60\pichgoal45 " + png(4, 3).hex() + "}b"),
    "picture-bin": doc(r"{\pict\pngblip\picscalex50\picscaley200\bin%d " % len(png(2, 2))
                       + png(2, 2).decode("latin-1") + "}"),
    "picture-wmf": doc(r"{\pict\wmetafile8\picw2540\pich1270 " + WMF.hex() + r"}{\pict\emfblip " + WMF.hex() + "}"),
    "picture-dib": doc(r"{\pict\dibitmap0\picw2\pich2 " + DIB.hex() + r"}{\pict\macpict 00}"),
    "picture-shppict": doc(r"{\*\shppict{\pict\pngblip " + png(2, 2).hex() + r"}}{\nonshppict{\pict\wmetafile8 "
                           + WMF.hex() + "}}"),
    # Tables.
    "table-simple": doc(r"\trowd\trgaph108\cellx1000\cellx2000\pard\intbl a\cell b\cell\row"
                        r"\trowd\cellx1000\cellx2000\pard\intbl c\cell d\par e\cell\row\pard after\par"),
    "table-styled": doc(r"\trowd\clcbpat3\clbrdrt\brdrs\brdrw10\clbrdrl\brdrs\clbrdrb\brdrnone\cellx1500"
                        r"\clcbpat1\cellx4000\pard\intbl\qc a\cell\pard\intbl b\cell\row"),
    "table-nested": doc(r"\trowd\cellx4000\cellx8000\pard\intbl outer\par\pard\intbl\itap2 x\nestcell y\nestcell"
                        r"{\*\nesttableprops\trowd\cellx1\cellx2\nestrow}{\nonesttables\par}"
                        r"\pard\intbl\itap1 tail\cell right\cell\row"),
    "table-ragged": doc(r"\pard\intbl " + r"x\cell " * 40 + r"\row" + r"\pard\intbl y\cell\row" * 40),
    "table-merged": doc(r"\trowd\clvmgf\cellx1000\clmgf\cellx2000\clmrg\cellx3000\pard\intbl\qc a\cell b\cell x\cell\row"
                        r"\trowd\clvmrg\cellx1000\clmgf\clvmgf\cellx2000\clmrg\clvmgf\cellx3000\pard\intbl\cell c\cell\cell\row"
                        r"\trowd\clvmrg\cellx1000\clmrg\clvmrg\cellx2000\clvmrg\cellx3000\pard\intbl\cell\cell\cell\row"),
    "table-broken": doc(r"a\cell b\row\nestcell\nestrow\intbl\itap99 c\nestcell\nestrow\pard d\cell"),
    # Shapes and objects.
    "shape-picture": doc(r"a{\shp{\*\shpinst\shpleft0{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\pngblip "
                         + png(2, 2).hex() + r"}}}}{\shprslt{\pict\wmetafile8 " + WMF.hex() + r"}}}b"),
    "shape-result": doc(r"{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 1}}}{\shprslt{\pict\wmetafile8 " + WMF.hex()
                        + r"}}}"),
    "object": doc(r"before {\object\objemb\objw2000\objh1000{\*\objclass Excel.Sheet.8}{\*\objdata 0105000002}"
                  r"{\result{\pict\wmetafile8\picwgoal2000\pichgoal1000 " + WMF.hex() + r"}}} after"),
    # Whatever else a file has: headers, footnotes, skipped and unknown groups.
    "left-out": doc(r"a{\header h}{\footer f}{\footnote n}{\*\annotation x}{\*\unknown y{z}}{\*\x\bin3 }}}b"
                    r"{\stylesheet{\s0 Normal;}}\foo12 c"),
    "broken-braces": r"{\rtf1\ansi {\b one}} two\par three}}} {\i four",
    "broken-cut": doc(r"{\pict\pngblip\bin500 abc")[:-1],
    "deep-groups": "{\\rtf1 " + "{\\b " * 200 + "x" + "}" * 200 + "}",
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, text in SEEDS.items():
        data = text.encode("latin-1")
        assert len(data) <= 4096, name
        with open(os.path.join(out, name + ".rtf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
