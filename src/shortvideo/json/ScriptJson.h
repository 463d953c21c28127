#pragma once

#include "core/ScriptEngine.h"
#include "shortvideo/text/Gbk.h"

#include <memory>

// The set-up script that every document's engine runs first.
const Gbk& ScriptJsonSetupScript();

// The kinds of value that GetType tells apart; the values are the program's type codes (there is
// no code 3).
enum class JsonType {
    NullOrAbsent = 0,
    Boolean = 1,
    Number = 2,
    Object = 4,
    Array = 5,
    String = 6,
    Other = -1,
};

// One JSON document, kept as the global `da` of a script engine of its own and reached through
// generated script expressions. Copies share the engine: a change through one is seen through
// the others. A path is a member chain in script syntax, such as data.item or replies[0].content,
// inserted as it is; a path the engine cannot evaluate gives the empty result.
class ScriptJson {
public:
    // The empty object.
    ScriptJson();
    ScriptJson(const ScriptJson& other);
    ScriptJson& operator=(const ScriptJson& other);
    ScriptJson(ScriptJson&&) noexcept = default;
    ScriptJson& operator=(ScriptJson&&) noexcept = default;
    ~ScriptJson() = default;

    // Gives the document a new engine that holds the empty object.
    void InitEngine();
    // Replaces the document by the value of the JSON text, in a new engine; true when that value
    // is neither null nor undefined. A text that is not JSON leaves the document null, and none
    // of it runs as script.
    bool Parse(const Gbk& json);
    Gbk ToJson();

    // Stores `value` as a string, or with `isExpression` the value of that script expression
    // (the empty expression meaning an empty object).
    void SetValue(const Gbk& path, const Gbk& value, bool isExpression = false);
    void SetExpression(const Gbk& path, const Gbk& expression);
    void SetNumber(const Gbk& path, double number);
    double GetNumber(const Gbk& path);
    // The member as JSON: a string in double quotes with its escapes; absent, the empty text.
    Gbk GetJson(const Gbk& path);
    // The member's bare text; a number as its decimal digits.
    Gbk GetText(const Gbk& path, bool asJson = false);
    // A snapshot of the member as a document of its own.
    ScriptJson GetObject(const Gbk& path);
    // Members of an object or elements of an array; -2 for an absent or null member.
    int Count(const Gbk& path = {});

    void Push(const Gbk& value, const Gbk& arrayPath = {}, bool isRaw = false);
    ScriptJson GetElementObject(int index, const Gbk& arrayPath = {});
    Gbk GetElementText(int index, const Gbk& arrayPath = {}, bool asJson = false);
    void SetElement(int index, const Gbk& value, bool isRaw = false);
    void RemoveElement(int index);
    // Removes the element that a path of the form name[index] names.
    void RemoveAtPath(const Gbk& path);

    // NullOrAbsent or Object: the empty object; Array: the empty array; any other kind: no change.
    void Reset(JsonType kind);
    void SetRoot(const Gbk& value, bool isRaw = false);
    bool Has(const Gbk& path);
    // Replaces `names` by the member names of the object (indexes of an array); their number.
    int ListKeys(GbkArray& names, const Gbk& path = {});
    JsonType GetType(const Gbk& path = {});
    void Clear();

private:
    enum class Join { Plain, Bracket, RootOrBracket, RootOrPlain };
    Gbk Member(const Gbk& path, Join join) const;

    // The document's engine, made when the document first needs it.
    ScriptEngine* Engine() const;
    // The engine ran something that a later document must not see: it is not reused.
    void ForbidReuse();
    void ReadThrough(const Gbk& path);
    void Evaluate(const Gbk& code);
    Gbk EvaluateText(const Gbk& code);
    double EvaluateNumber(const Gbk& code);
    bool EvaluateBoolean(const Gbk& code);
    ScriptJson DocumentOf(const Gbk& json);

    Gbk rootVariable;
    mutable std::shared_ptr<ScriptEngine> engine;
    // Set once the engine was made, or failed to be made.
    mutable bool engineMade = false;
};
