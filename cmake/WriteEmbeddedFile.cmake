# cmake -DINPUT=<file> -DOUTPUT=<source> -DFUNCTION=<name> -P WriteEmbeddedFile.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.
#include \"core/Text.h\"

namespace {
const unsigned char embeddedBytes[] = {
${bytes}
};
}

Bytes ${FUNCTION}()
{
    return Bytes(embeddedBytes, embeddedBytes + ${byte_count});
}
")
