#include "json/ScriptJson.h"

#include "text/Replace.h"
#include "text/Search.h"
#include "text/WholeCharacters.h"

#include <algorithm>
#include <charconv>
#include <cmath>

Bytes ScriptSetupText();

namespace {

// `text` as a single-quoted script string literal that holds exactly the text, whatever it holds,
// up to its first zero byte, where a text ends. Escapes go between whole characters, so that a
// second byte that looks like a backslash stays part of its character; a lead byte without its
// second byte, which is no character, becomes a question mark rather than joining the escape
// after it. Line and paragraph separators cannot occur in local text.
Text QuotedLiteral(const Text& whole)
{
    const Text text = whole.substr(0, whole.find('\0'));
    Text literal = "'";
    literal.reserve(text.size() + 2);
    for (size_t position = 0; position < text.size();) {
        const size_t length = CharacterLength(text, position);
        const char byte = text[position];
        if (length == 1 && byte == '\\')
            literal += "\\\\";
        else if (length == 1 && byte == '\'')
            literal += "\\'";
        else if (length == 1 && byte == '\r')
            literal += "\\r";
        else if (length == 1 && byte == '\n')
            literal += "\\n";
        else if (length == 1 && IsLeadByte(static_cast<unsigned char>(byte)))
            literal += '?';
        else
            literal.append(text, position, length);
        position += length;
    }
    return literal + "'";
}

Text ValueSource(const Text& value, bool isRaw)
{
    return isRaw ? value : QuotedLiteral(value);
}

// Decimal text of a number: integral values as plain digits, others in the shortest form that
// reads back as the same number.
Text NumberText(double number)
{
    char digits[64];
    const bool integral = std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e21;
    const auto written = integral
        ? std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 0)
        : std::to_chars(digits, digits + sizeof digits, number);
    return Text(digits, written.ptr);
}

Text IndexText(int index)
{
    return std::to_string(index);
}

// The index that a path names: a text that is not a number counts as 0, and one too large for
// an index is none.
std::optional<int> IndexOf(const Text& text)
{
    int value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        return std::nullopt;
    return value;
}

int TruncatedCount(double count)
{
    if (!std::isfinite(count))
        return 0;
    return static_cast<int>(std::trunc(count));
}

TextArray SplitAtCommas(const Text& text)
{
    TextArray names;
    size_t begin = 0;
    for (size_t comma = text.find(','); comma != Text::npos; comma = text.find(',', begin)) {
        names.push_back(text.substr(begin, comma - begin));
        begin = comma + 1;
    }
    if (begin < text.size())
        names.push_back(text.substr(begin));
    return names;
}

bool IsNameStart(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$';
}

bool IsNamePart(char byte)
{
    return IsNameStart(byte) || (byte >= '0' && byte <= '9');
}

// Whether `path` is member names joined by dots, with numeric indexes in brackets, such as
// data.item, replies[3].member or [0]; the empty path is one too.
bool IsPlainPath(const Text& path)
{
    size_t at = 0;
    bool first = true;
    while (at < path.size()) {
        if (path[at] == '[') {
            const size_t close = path.find(']', at);
            if (close == Text::npos || close == at + 1
                || !std::all_of(path.begin() + static_cast<long>(at) + 1,
                    path.begin() + static_cast<long>(close),
                    [](char byte) { return byte >= '0' && byte <= '9'; }))
                return false;
            at = close + 1;
        } else {
            if (!first) {
                if (path[at] != '.')
                    return false;
                ++at;
            }
            if (at >= path.size() || !IsNameStart(path[at]))
                return false;
            while (at < path.size() && IsNamePart(path[at]))
                ++at;
        }
        first = false;
    }
    return true;
}

Text Stringify(const Text& member)
{
    return "JSON.stringify(" + member + ")";
}

Text IsArray(const Text& member)
{
    return "Object.prototype.toString.call(" + member + ") == '[object Array]'";
}

} // namespace

const Text& ScriptJsonSetupScript()
{
    static const Text script = [] {
        const Bytes bytes = ScriptSetupText();
        return Text(bytes.begin(), bytes.end());
    }();
    return script;
}

ScriptJson::ScriptJson()
    : rootVariable("da")
{
}

// A copy shares the engine, so the engine must exist before it is shared.
ScriptJson::ScriptJson(const ScriptJson& other)
    : rootVariable(other.rootVariable)
{
    other.Engine();
    engine = other.engine;
    engineMade = other.engineMade;
}

ScriptJson& ScriptJson::operator=(const ScriptJson& other)
{
    if (this != &other) {
        other.Engine();
        rootVariable = other.rootVariable;
        engine = other.engine;
        engineMade = other.engineMade;
    }
    return *this;
}

ScriptEngine* ScriptJson::Engine() const
{
    if (!engineMade) {
        engineMade = true;
        engine = CreateScriptEngine(ScriptJsonSetupScript());
        if (engine)
            engine->Eval("var " + rootVariable + "={}");
    }
    return engine.get();
}

void ScriptJson::InitEngine()
{
    engineMade = false;
    engine.reset();
}

// A document's engine may be handed on to a later document once this one is gone (see
// CreateScriptEngine) only when nothing it ran can be seen there. These are what the reads run,
// and why none of them changes anything but the globals that the hand-on puts back:
//   JSON.stringify(P)        reads P's own members; JSON values have no toJSON and no getters,
//                            and the prototypes' two functions are skipped as functions are;
//   P as text, number, truth the built-in conversions of plain values, which only read;
//   typeof (P), P==null, P !=null   nothing but a look;
//   get__count(P)            assigns the global v;
//   the key lister           declares and assigns ary and key, and sets ary to null;
//   Parse                    JSON.parse of a quoted literal makes new values only; assigns da.
// A path of member names and numeric indexes keeps these texts what they are; any other path,
// and every write, marks the engine changed. A text that fails marks it too (the engine sees it).
void ScriptJson::MarkChanged()
{
    if (ScriptEngine* script = Engine())
        script->Taint();
}

void ScriptJson::ReadThrough(const Text& path)
{
    if (!IsPlainPath(path))
        MarkChanged();
}

Text ScriptJson::Member(const Text& path, Join join) const
{
    if (path.empty())
        return join == Join::RootOrBracket || join == Join::RootOrPlain ? rootVariable : rootVariable + ".";
    if (path.front() == '[' && (join == Join::Bracket || join == Join::RootOrBracket))
        return rootVariable + path;
    return rootVariable + "." + path;
}

void ScriptJson::Evaluate(const Text& code)
{
    if (ScriptEngine* script = Engine())
        script->Eval(code);
}

Text ScriptJson::EvaluateText(const Text& code)
{
    ScriptEngine* script = Engine();
    return script ? script->EvalText(code) : Text();
}

double ScriptJson::EvaluateNumber(const Text& code)
{
    ScriptEngine* script = Engine();
    return script ? script->EvalNumber(code) : 0;
}

bool ScriptJson::EvaluateBoolean(const Text& code)
{
    ScriptEngine* script = Engine();
    return script && script->EvalBoolean(code);
}

bool ScriptJson::Parse(const Text& json)
{
    // A document whose engine could not be made stays without one.
    if (engineMade && !engine)
        return false;
    InitEngine();
    if (!Engine())
        return false;
    Evaluate("var " + rootVariable + "=null");
    engine->AddCode("var " + rootVariable + "=JSON.parse(" + QuotedLiteral(json) + ")");
    return EvaluateBoolean("null !=" + rootVariable);
}

Text ScriptJson::ToJson()
{
    return EvaluateText(Stringify(rootVariable));
}

void ScriptJson::Reset(JsonType kind)
{
    MarkChanged();
    if (kind == JsonType::NullOrAbsent || kind == JsonType::Object)
        Evaluate("var " + rootVariable + "={}");
    else if (kind == JsonType::Array)
        Evaluate("var " + rootVariable + "=new Array()");
}

void ScriptJson::Clear()
{
    MarkChanged();
    Evaluate(rootVariable + "={}");
}

void ScriptJson::SetRoot(const Text& value, bool isRaw)
{
    MarkChanged();
    Evaluate(rootVariable + "=" + ValueSource(value, isRaw));
}

void ScriptJson::SetValue(const Text& path, const Text& value, bool isExpression)
{
    MarkChanged();
    if (isExpression)
        Evaluate(Member(path, Join::Plain) + "= eval(" + (value.empty() ? Text("{}") : value) + ")");
    else
        Evaluate(Member(path, Join::Plain) + "=" + QuotedLiteral(value));
}

void ScriptJson::SetExpression(const Text& path, const Text& expression)
{
    MarkChanged();
    Evaluate(Member(path, Join::Plain) + "= eval(" + expression + ")");
}

void ScriptJson::SetNumber(const Text& path, double number)
{
    MarkChanged();
    Evaluate(Member(path, Join::Plain) + "=" + NumberText(number));
}

double ScriptJson::GetNumber(const Text& path)
{
    ReadThrough(path);
    return EvaluateNumber(Member(path, Join::Plain));
}

Text ScriptJson::GetJson(const Text& path)
{
    ReadThrough(path);
    return EvaluateText(Stringify(Member(path, Join::Plain)));
}

Text ScriptJson::GetText(const Text& path, bool asJson)
{
    ReadThrough(path);
    if (path.empty())
        return {};
    if (asJson)
        return EvaluateText(Stringify(Member(path, Join::Bracket)));
    if (!Engine())
        return {};
    if (GetType(path) == JsonType::Number)
        return NumberText(GetNumber(path));
    return EvaluateText(Member(path, Join::Bracket));
}

ScriptJson ScriptJson::DocumentOf(const Text& json)
{
    ScriptJson document;
    document.Parse(json);
    return document;
}

ScriptJson ScriptJson::GetObject(const Text& path)
{
    ReadThrough(path);
    return DocumentOf(EvaluateText(Stringify(Member(path, Join::Bracket))));
}

int ScriptJson::Count(const Text& path)
{
    ReadThrough(path);
    return TruncatedCount(EvaluateNumber("get__count(" + Member(path, Join::RootOrBracket) + ")"));
}

bool ScriptJson::Has(const Text& path)
{
    ReadThrough(path);
    return EvaluateBoolean(Member(path, Join::Plain) + " !=null");
}

JsonType ScriptJson::GetType(const Text& path)
{
    ReadThrough(path);
    const Text member = Member(path, Join::RootOrPlain);
    if (EvaluateBoolean(member + "==null"))
        return JsonType::NullOrAbsent;
    const Text type = EvaluateText("typeof (" + member + ")");
    if (type == "string")
        return JsonType::String;
    if (type == "object")
        return EvaluateText(Stringify(member)).starts_with('[') ? JsonType::Array : JsonType::Object;
    if (type == "number")
        return JsonType::Number;
    if (type == "boolean")
        return JsonType::Boolean;
    return JsonType::Other;
}

int ScriptJson::ListKeys(TextArray& names, const Text& path)
{
    ReadThrough(path);
    const Text member = Member(path, Join::RootOrPlain);
    Text keys = EvaluateText("var ary=''; for (var key in " + member + ") {ary=ary+ key+','; }");
    keys = WithoutEvery(WithoutEvery(keys, "toJSONString,"), "parseJSON,");
    Evaluate("ary=null");
    names = SplitAtCommas(keys);
    return static_cast<int>(names.size());
}

void ScriptJson::Push(const Text& value, const Text& arrayPath, bool isRaw)
{
    MarkChanged();
    const Text array = Member(arrayPath, Join::RootOrPlain);
    Evaluate("if (!(" + IsArray(array) + ")) { " + array + "=new Array();} " + array + ".push("
        + ValueSource(value, isRaw) + ")");
}

ScriptJson ScriptJson::GetElementObject(int index, const Text& arrayPath)
{
    ReadThrough(arrayPath);
    return DocumentOf(
        EvaluateText(Stringify(Member(arrayPath, Join::RootOrPlain) + "[" + IndexText(index) + "]")));
}

Text ScriptJson::GetElementText(int index, const Text& arrayPath, bool asJson)
{
    ReadThrough(arrayPath);
    const Text element = Member(arrayPath, Join::RootOrPlain) + "[" + IndexText(index) + "]";
    return EvaluateText(asJson ? Stringify(element) : element);
}

void ScriptJson::SetElement(int index, const Text& value, bool isRaw)
{
    MarkChanged();
    Evaluate(rootVariable + "[" + IndexText(index) + "]=" + ValueSource(value, isRaw));
}

void ScriptJson::RemoveElement(int index)
{
    MarkChanged();
    Evaluate(rootVariable + ".splice(" + IndexText(index) + ",1)");
}

// Only the first index of the path counts: list[1][2] removes element 1 of list. The element is
// taken out where it is; the array is never written back from text, so nothing of a member's
// content is ever evaluated.
void ScriptJson::RemoveAtPath(const Text& path)
{
    MarkChanged();
    const Text base = TextBefore(path, "[", 1, true);
    const std::optional<int> index = IndexOf(TextBetween(path, "[", "]", 1, true));
    if (base.empty() || !index)
        return;
    const Text array = Member(base, Join::Plain);
    Evaluate("if (" + IsArray(array) + ") " + array + ".splice(" + IndexText(*index) + ",1)");
}
