#include "shortvideo/json/ScriptJson.h"

#include "shortvideo/json/ScriptSource.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/Search.h"

#include <algorithm>
#include <charconv>
#include <cmath>

Bytes ScriptSetupText();

namespace {

// The index that a path names: a text that is not a number counts as 0, and one too large for
// an index is none.
std::optional<int> IndexOf(const Gbk& text)
{
    int value = 0;
    const std::string& digits = text.bytes;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec
        == std::errc::result_out_of_range)
        return std::nullopt;
    return value;
}

int TruncatedCount(double count)
{
    if (!std::isfinite(count))
        return 0;
    return static_cast<int>(std::trunc(count));
}

GbkArray SplitAtCommas(const Gbk& list)
{
    const std::string& text = list.bytes;
    GbkArray names;
    size_t begin = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', begin)) {
        names.push_back(Gbk {text.substr(begin, comma - begin)});
        begin = comma + 1;
    }
    if (begin < text.size())
        names.push_back(Gbk {text.substr(begin)});
    return names;
}

} // namespace

const Gbk& ScriptJsonSetupScript()
{
    static const Gbk script = [] {
        const Bytes bytes = ScriptSetupText();
        return Gbk {std::string(bytes.begin(), bytes.end())};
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
        engine = CreateScriptEngine(ScriptJsonSetupScript().bytes);
        if (engine)
            engine->Eval(("var " + rootVariable + "={}").bytes);
    }
    return engine.get();
}

void ScriptJson::InitEngine()
{
    engineMade = false;
    engine.reset();
}

// A document's engine may be reused by a later document once this one is gone (see
// CreateScriptEngine) only when nothing it ran can be seen there. These are what the reads run,
// and why none of them changes anything but the globals that a reuse puts back:
//   JSON.stringify(P)        reads P's own members; JSON values have no toJSON and no getters,
//                            and the prototypes' two functions are skipped as functions are;
//   P as text, number, truth the built-in conversions of plain values, which only read;
//   typeof (P), P==null, P !=null   nothing but a look;
//   get__count(P)            assigns the global v;
//   the key lister           declares and assigns ary and key, and sets ary to null;
//   Parse                    JSON.parse of a quoted literal makes new values only; assigns da.
// A path of member names and numeric indexes keeps these texts what they are; any other path,
// and every write, marks the engine changed. A text that fails marks it too (the engine sees it).
void ScriptJson::ForbidReuse()
{
    if (ScriptEngine* script = Engine())
        script->ForbidReuse();
}

void ScriptJson::ReadThrough(const Gbk& path)
{
    if (!IsPlainPath(path))
        ForbidReuse();
}

Gbk ScriptJson::Member(const Gbk& path, Join join) const
{
    if (path.empty())
        return join == Join::RootOrBracket || join == Join::RootOrPlain ? rootVariable : rootVariable + ".";
    if (path.bytes.front() == '[' && (join == Join::Bracket || join == Join::RootOrBracket))
        return rootVariable + path;
    return rootVariable + "." + path;
}

void ScriptJson::Evaluate(const Gbk& code)
{
    if (ScriptEngine* script = Engine())
        script->Eval(code.bytes);
}

Gbk ScriptJson::EvaluateText(const Gbk& code)
{
    ScriptEngine* script = Engine();
    return script ? Gbk {script->EvalText(code.bytes)} : Gbk();
}

double ScriptJson::EvaluateNumber(const Gbk& code)
{
    ScriptEngine* script = Engine();
    return script ? script->EvalNumber(code.bytes) : 0;
}

bool ScriptJson::EvaluateBoolean(const Gbk& code)
{
    ScriptEngine* script = Engine();
    return script && script->EvalBoolean(code.bytes);
}

bool ScriptJson::Parse(const Gbk& json)
{
    // A document whose engine could not be made stays without one.
    if (engineMade && !engine)
        return false;
    InitEngine();
    if (!Engine())
        return false;
    Evaluate("var " + rootVariable + "=null");
    engine->AddCode(("var " + rootVariable + "=JSON.parse(" + QuotedLiteral(json) + ")").bytes);
    return EvaluateBoolean("null !=" + rootVariable);
}

Gbk ScriptJson::ToJson()
{
    return EvaluateText(Stringify(rootVariable));
}

void ScriptJson::Reset(JsonType kind)
{
    ForbidReuse();
    if (kind == JsonType::NullOrAbsent || kind == JsonType::Object)
        Evaluate("var " + rootVariable + "={}");
    else if (kind == JsonType::Array)
        Evaluate("var " + rootVariable + "=new Array()");
}

void ScriptJson::Clear()
{
    ForbidReuse();
    Evaluate(rootVariable + "={}");
}

void ScriptJson::SetRoot(const Gbk& value, bool isRaw)
{
    ForbidReuse();
    Evaluate(rootVariable + "=" + ValueSource(value, isRaw));
}

void ScriptJson::SetValue(const Gbk& path, const Gbk& value, bool isExpression)
{
    ForbidReuse();
    if (isExpression)
        Evaluate(Member(path, Join::Plain) + "= eval(" + (value.empty() ? Gbk("{}") : value) + ")");
    else
        Evaluate(Member(path, Join::Plain) + "=" + QuotedLiteral(value));
}

void ScriptJson::SetExpression(const Gbk& path, const Gbk& expression)
{
    ForbidReuse();
    Evaluate(Member(path, Join::Plain) + "= eval(" + expression + ")");
}

void ScriptJson::SetNumber(const Gbk& path, double number)
{
    ForbidReuse();
    Evaluate(Member(path, Join::Plain) + "=" + NumberText(number));
}

double ScriptJson::GetNumber(const Gbk& path)
{
    ReadThrough(path);
    return EvaluateNumber(Member(path, Join::Plain));
}

Gbk ScriptJson::GetJson(const Gbk& path)
{
    ReadThrough(path);
    return EvaluateText(Stringify(Member(path, Join::Plain)));
}

Gbk ScriptJson::GetText(const Gbk& path, bool asJson)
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

ScriptJson ScriptJson::DocumentOf(const Gbk& json)
{
    ScriptJson document;
    document.Parse(json);
    return document;
}

ScriptJson ScriptJson::GetObject(const Gbk& path)
{
    ReadThrough(path);
    return DocumentOf(EvaluateText(Stringify(Member(path, Join::Bracket))));
}

int ScriptJson::Count(const Gbk& path)
{
    ReadThrough(path);
    return TruncatedCount(EvaluateNumber("get__count(" + Member(path, Join::RootOrBracket) + ")"));
}

bool ScriptJson::Has(const Gbk& path)
{
    ReadThrough(path);
    return EvaluateBoolean(Member(path, Join::Plain) + " !=null");
}

JsonType ScriptJson::GetType(const Gbk& path)
{
    ReadThrough(path);
    const Gbk member = Member(path, Join::RootOrPlain);
    if (EvaluateBoolean(member + "==null"))
        return JsonType::NullOrAbsent;
    const Gbk type = EvaluateText("typeof (" + member + ")");
    if (type == "string")
        return JsonType::String;
    if (type == "object")
        return EvaluateText(Stringify(member)).bytes.starts_with('[') ? JsonType::Array : JsonType::Object;
    if (type == "number")
        return JsonType::Number;
    if (type == "boolean")
        return JsonType::Boolean;
    return JsonType::Other;
}

int ScriptJson::ListKeys(GbkArray& names, const Gbk& path)
{
    ReadThrough(path);
    const Gbk member = Member(path, Join::RootOrPlain);
    Gbk keys = EvaluateText("var ary=''; for (var key in " + member + ") {ary=ary+ key+','; }");
    keys = WithoutEvery(WithoutEvery(keys, "toJSONString,"), "parseJSON,");
    Evaluate("ary=null");
    names = SplitAtCommas(keys);
    return static_cast<int>(names.size());
}

void ScriptJson::Push(const Gbk& value, const Gbk& arrayPath, bool isRaw)
{
    ForbidReuse();
    const Gbk array = Member(arrayPath, Join::RootOrPlain);
    Evaluate("if (!(" + IsArray(array) + ")) { " + array + "=new Array();} " + array + ".push("
        + ValueSource(value, isRaw) + ")");
}

ScriptJson ScriptJson::GetElementObject(int index, const Gbk& arrayPath)
{
    ReadThrough(arrayPath);
    return DocumentOf(
        EvaluateText(Stringify(Member(arrayPath, Join::RootOrPlain) + "[" + IndexText(index) + "]")));
}

Gbk ScriptJson::GetElementText(int index, const Gbk& arrayPath, bool asJson)
{
    ReadThrough(arrayPath);
    const Gbk element = Member(arrayPath, Join::RootOrPlain) + "[" + IndexText(index) + "]";
    return EvaluateText(asJson ? Stringify(element) : element);
}

void ScriptJson::SetElement(int index, const Gbk& value, bool isRaw)
{
    ForbidReuse();
    Evaluate(rootVariable + "[" + IndexText(index) + "]=" + ValueSource(value, isRaw));
}

void ScriptJson::RemoveElement(int index)
{
    ForbidReuse();
    Evaluate(rootVariable + ".splice(" + IndexText(index) + ",1)");
}

// Only the first index of the path counts: list[1][2] removes element 1 of list. The element is
// taken out where it is; the array is never written back from text, so nothing of a member's
// content is ever evaluated.
void ScriptJson::RemoveAtPath(const Gbk& path)
{
    ForbidReuse();
    const Gbk base = TextBefore(path, "[", 1, true);
    const std::optional<int> index = IndexOf(TextBetween(path, "[", "]", 1, true));
    if (base.empty() || !index)
        return;
    const Gbk array = Member(base, Join::Plain);
    Evaluate("if (" + IsArray(array) + ") " + array + ".splice(" + IndexText(*index) + ",1)");
}
