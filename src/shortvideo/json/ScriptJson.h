#pragma once

#include "core/ScriptEngine.h"
#include "core/Text.h"

#include <memory>

// The set-up script that every document's engine runs first.
const Text& ScriptJsonSetupScript();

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
    bool Parse(const Text& json);
    Text ToJson();

    // Stores `value` as a string, or with `isExpression` the value of that script expression
    // (the empty expression meaning an empty object).
    void SetValue(const Text& path, const Text& value, bool isExpression = false);
    void SetExpression(const Text& path, const Text& expression);
    void SetNumber(const Text& path, double number);
    double GetNumber(const Text& path);
    // The member as JSON: a string in double quotes with its escapes; absent, the empty text.
    Text GetJson(const Text& path);
    // The member's bare text; a number as its decimal digits.
    Text GetText(const Text& path, bool asJson = false);
    // A snapshot of the member as a document of its own.
    ScriptJson GetObject(const Text& path);
    // Members of an object or elements of an array; -2 for an absent or null member.
    int Count(const Text& path = {});

    void Push(const Text& value, const Text& arrayPath = {}, bool isRaw = false);
    ScriptJson GetElementObject(int index, const Text& arrayPath = {});
    Text GetElementText(int index, const Text& arrayPath = {}, bool asJson = false);
    void SetElement(int index, const Text& value, bool isRaw = false);
    void RemoveElement(int index);
    // Removes the element that a path of the form name[index] names.
    void RemoveAtPath(const Text& path);

    // NullOrAbsent or Object: the empty object; Array: the empty array; any other kind: no change.
    void Reset(JsonType kind);
    void SetRoot(const Text& value, bool isRaw = false);
    bool Has(const Text& path);
    // Replaces `names` by the member names of the object (indexes of an array); their number.
    int ListKeys(TextArray& names, const Text& path = {});
    JsonType GetType(const Text& path = {});
    void Clear();

private:
    enum class Join { Plain, Bracket, RootOrBracket, RootOrPlain };
    Text Member(const Text& path, Join join) const;

    // The document's engine, made when the document first needs it.
    ScriptEngine* Engine() const;
    // The engine ran something that a later document must not see: it is not reused.
    void ForbidReuse();
    void ReadThrough(const Text& path);
    void Evaluate(const Text& code);
    Text EvaluateText(const Text& code);
    double EvaluateNumber(const Text& code);
    bool EvaluateBoolean(const Text& code);
    ScriptJson DocumentOf(const Text& json);

    Text rootVariable;
    mutable std::shared_ptr<ScriptEngine> engine;
    // Set once the engine was made, or failed to be made.
    mutable bool engineMade = false;
};
