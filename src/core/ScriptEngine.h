#pragma once

#include "core/Text.h"

#include <memory>

// A JavaScript engine with its own global environment. Every text is compiled as program code in
// the global scope, so that a `var` of one text is a global seen by every later text. A text
// that fails (a syntax error, a thrown exception) gives the empty text, 0 or false and leaves the
// engine usable.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    // Runs statements; their value is not wanted.
    virtual void AddCode(const Text& code) = 0;
    // Runs the text and gives the value of its last statement in one of four forms. As text,
    // undefined and null give the empty text and other values the engine's own string form.
    virtual void Eval(const Text& code) = 0;
    virtual Text EvalText(const Text& code) = 0;
    virtual double EvalNumber(const Text& code) = 0;
    virtual bool EvalBoolean(const Text& code) = 0;

    // Says that the engine ran something after which it may differ from a new one (a write, an
    // expression of the caller's own): it is not reused by another user.
    virtual void ForbidReuse() = 0;
};

// A fresh engine, shared by whoever holds the reference, that has already run `setupScript`;
// empty when no engine can be made. Engines are made and used on one thread.
//
// Making an engine is most of the cost of a short-lived user, so an engine whose last reference
// goes is reused by the next CreateScriptEngine of its thread (a few are kept) when nothing can
// tell it from a new one: it ran only texts that cannot change anything but globals (its users
// say ForbidReuse otherwise), and none of its texts failed. Before it is reused, every global that
// the set-up script did not leave is deleted, or set to undefined where it cannot be deleted (a
// `var`); a text that keeps an engine reusable never reads a global without assigning it first.
std::shared_ptr<ScriptEngine> CreateScriptEngine(const Text& setupScript);

// Whether engines are reused (the default); off, every engine is new. For tests that compare.
void SetScriptEngineReuse(bool reuse);
// How many engines this thread has reused so far.
long ScriptEnginesReused();
