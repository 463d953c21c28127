#pragma once

#include "platform/Text.h"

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
};

// A fresh engine, shared by whoever holds the reference, that has already run `setupScript`;
// empty when no engine can be made. Engines are made and used on one thread.
std::shared_ptr<ScriptEngine> CreateScriptEngine(const Text& setupScript);
