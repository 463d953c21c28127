// A JSON document parsed from any text and read by the program's reads. No text may run as
// script: the input is free to try, and a global it managed to make would be visible.
#include "FuzzInput.h"
#include "text/ResponseText.h"
#include "json/ScriptJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text json(reinterpret_cast<const char*>(data), size);
    ScriptJson document;
    const bool parsed = document.Parse(json);

    (void)document.GetJson("message");
    (void)document.GetJson("data");
    ScriptJson inner = document.GetObject("data");
    (void)inner.GetObject("replies").Count();
    const int count = document.Count();
    Require(parsed || count <= 0);
    ScriptJson first = document.GetElementObject(0);
    (void)first.GetJson("floor");
    TextArray names;
    Require(document.ListKeys(names) == static_cast<int>(names.size()));
    const int type = document.GetType();
    Require(type >= -1 && type <= 6 && type != 3);
    Require(!document.Has("missing||pwned"));

    // Any local text is stored as exactly that text.
    const Text local = DecodeResponseText(json);
    ScriptJson stored;
    stored.SetValue("value", local);
    Require(stored.GetText("value") == local);
    Require(!stored.Has("missing||pwned"));
    return 0;
}
