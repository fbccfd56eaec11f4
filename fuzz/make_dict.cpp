// Prints the fuzzers' dictionary: every control word the reader knows,
// taken from its own table so that the dictionary never falls behind, and
// the few other tokens RTF is made of.
#include "rtf/control_words.h"

#include <cstdio>

int main()
{
    for (const char *token : {"{\\\\rtf1", "{", "}", "{\\\\*", "\\\\'", "\\\\'82\\\\'a0", "\\\\bin",
                              "HYPERLINK \\\"", ";", "\\\\u-4", "\\\\u12354?"})
        printf("\"%s\"\n", token);
    for (const QByteArray &name : rtf::controlWordNames()) {
        printf("\"\\\\%s\"\n", name.constData());
        printf("\"\\\\%s0\"\n", name.constData());
    }
    return 0;
}
