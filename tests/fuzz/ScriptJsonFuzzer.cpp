// A JSON document parsed from any text, read by the program's reads, and then put through a
// sequence of any of its operations. Everything that comes from the input is data: the answer,
// the texts stored, the index texts. Paths and script expressions are the calling code's own and
// come from fixed lists, as in the program. No data may run as script: the seeds try to make a
// global `canary`, which no operation defines, and it must never appear. No operation may abort.
#include "FuzzInput.h"
#include "shortvideo/json/ScriptJson.h"
#include "shortvideo/text/ResponseText.h"

#include <array>
#include <cstring>

namespace {

const std::array<Gbk, 19> Paths
    = {"", "data", "data.item", "data.replies", "replies[0]", "replies[1].member", "[0]", "[1].v", "list",
        "list[2]", "a.b.c", "message", "__proto__", "constructor", "v", "ary", "toJSONString", "length", "x"};

const std::array<Gbk, 11> Expressions
    = {"", "1+2", "{}", "[1,2,3]", "'text'", "\"12\"", "null", "true", "new Array()", "{a:{b:[1]}}", "-0.5"};

bool IsKnownType(JsonType type)
{
    switch (type) {
    case JsonType::NullOrAbsent:
    case JsonType::Boolean:
    case JsonType::Number:
    case JsonType::Object:
    case JsonType::Array:
    case JsonType::String:
    case JsonType::Other: return true;
    }
    return false;
}

// Whether the document's engine holds the canary. A read reaches the engine through the root, so
// a root that is null or undefined is first made an object; callers do that only where the
// document's value no longer matters.
bool HoldsCanary(ScriptJson& document)
{
    if (document.GetType() == JsonType::NullOrAbsent)
        document.SetRoot("{}", true);
    return document.GetNumber("noSuchMember||(typeof canary=='undefined'?0:1)") != 0;
}

void RequireNoCanary(ScriptJson document)
{
    Require(!HoldsCanary(document));
}

// The program's own reads of an answer.
void ReadAsTheProgramDoes(ScriptJson& document, bool parsed)
{
    (void)document.GetJson("message");
    ScriptJson data = document.GetObject("data");
    RequireNoCanary(data.GetObject("replies"));
    const int count = document.Count();
    Require(parsed || count <= 0);
    RequireNoCanary(document.GetElementObject(0));
    GbkArray names;
    Require(document.ListKeys(names) == static_cast<int>(names.size()));
    const JsonType type = document.GetType();
    Require(IsKnownType(type));
    Require(parsed == (type != JsonType::NullOrAbsent));
}

class Operations {
public:
    Operations(FuzzInput& input, ScriptJson& document)
        : input_(input)
        , document_(document)
    {
    }

    // Runs one operation chosen by the input; false when the input has run out.
    bool RunNext()
    {
        const std::string choice = input_.Next();
        if (choice.empty())
            return false;
        Run(static_cast<unsigned char>(choice[0]) % 24);
        return true;
    }

private:
    const Gbk& AnyPath() { return Paths[Byte() % Paths.size()]; }
    const Gbk& AnyExpression() { return Expressions[Byte() % Expressions.size()]; }
    Gbk AnyData() { return Gbk {input_.Next()}; }
    // A value for the writers that take one: data, or with the raw mark the calling code's own
    // script source.
    Gbk AnyValue()
    {
        lastValueWasRaw_ = AnyFlag();
        return lastValueWasRaw_ ? AnyExpression() : AnyData();
    }
    int AnyIndex() { return input_.SmallNumber(); }
    bool AnyFlag() { return Byte() % 2 == 1; }
    unsigned char Byte() { return static_cast<unsigned char>(input_.SmallNumber()); }

    double AnyNumber()
    {
        const std::string bytes = input_.Next();
        double number = 0;
        std::memcpy(&number, bytes.data(), std::min(bytes.size(), sizeof number));
        return number;
    }

    // Each argument is taken from the input in the order written, one statement at a time.
    void Run(unsigned operation)
    {
        switch (operation) {
        case 0: {
            const Gbk json = AnyData();
            RequireNoCanary(document_);
            ReadAsTheProgramDoes(document_, document_.Parse(json));
            break;
        }
        case 1: (void)document_.ToJson(); break;
        case 2: {
            const Gbk path = AnyPath();
            const Gbk value = DecodeResponseText(AnyData().bytes);
            document_.SetValue(path, value);
            if (document_.GetType(path) == JsonType::String && path.bytes.find('[') == std::string::npos)
                Require(document_.GetText(path) == value);
            break;
        }
        case 3: {
            const Gbk path = AnyPath();
            document_.SetValue(path, AnyExpression(), true);
            break;
        }
        case 4: {
            const Gbk path = AnyPath();
            document_.SetExpression(path, AnyExpression());
            break;
        }
        case 5: {
            const Gbk path = AnyPath();
            document_.SetNumber(path, AnyNumber());
            break;
        }
        case 6: (void)document_.GetNumber(AnyPath()); break;
        case 7: (void)document_.GetJson(AnyPath()); break;
        case 8: {
            const Gbk path = AnyPath();
            (void)document_.GetText(path, AnyFlag());
            break;
        }
        case 9: RequireNoCanary(document_.GetObject(AnyPath())); break;
        case 10: (void)document_.Count(AnyPath()); break;
        case 11: {
            const Gbk value = AnyValue();
            const bool raw = lastValueWasRaw_;
            document_.Push(value, AnyPath(), raw);
            break;
        }
        case 12: {
            const int index = AnyIndex();
            RequireNoCanary(document_.GetElementObject(index, AnyPath()));
            break;
        }
        case 13: {
            const int index = AnyIndex();
            const Gbk path = AnyPath();
            (void)document_.GetElementText(index, path, AnyFlag());
            break;
        }
        case 14: {
            const int index = AnyIndex();
            const Gbk value = AnyValue();
            document_.SetElement(index, value, lastValueWasRaw_);
            break;
        }
        case 15: document_.RemoveElement(AnyIndex()); break;
        case 16: {
            const Gbk base = AnyPath();
            document_.RemoveAtPath(base + "[" + AnyData() + "]");
            break;
        }
        case 17: document_.Reset(static_cast<JsonType>(AnyIndex())); break;
        case 18: {
            const Gbk value = AnyValue();
            document_.SetRoot(value, lastValueWasRaw_);
            break;
        }
        case 19: (void)document_.Has(AnyPath()); break;
        case 20: {
            GbkArray names;
            Require(document_.ListKeys(names, AnyPath()) == static_cast<int>(names.size()));
            break;
        }
        case 21: {
            Require(IsKnownType(document_.GetType(AnyPath())));
            break;
        }
        case 22: document_.Clear(); break;
        default: {
            RequireNoCanary(document_);
            document_.InitEngine();
            break;
        }
        }
    }

    FuzzInput& input_;
    ScriptJson& document_;
    bool lastValueWasRaw_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    ScriptJson document;
    ReadAsTheProgramDoes(document, document.Parse(Gbk {input.Next()}));

    Operations operations(input, document);
    for (int step = 0; step < 64 && operations.RunNext(); ++step) { }
    RequireNoCanary(document);
    return 0;
}
