// The script engine on Duktape. Making a whole Duktape heap for every engine is slow, so all
// engines of a thread live in one heap, each as a Duktape thread with a global environment and
// built-ins of its own: no global, value or prototype change reaches from one engine to another.
// The set-up script is compiled once per heap and loaded into each new engine as bytecode.

#include "core/ScriptEngine.h"

#include "core/Trace.h"

#include "platform/conversion/TextConversion.h"

#include <duktape.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

Text FromEngineString(const char* bytes, duk_size_t length)
{
    return WideToMultiByte(CodePage::Gbk, Cesu8ToWide(std::string_view(bytes, length)));
}

// Reached only by an error outside every protected call, which the engine never lets happen
// but for running out of memory.
[[noreturn]] void OnFatalError(void*, const char*)
{
    std::abort();
}

using GlobalNames = std::unordered_set<std::string>;

// The names of the global object's own properties, in `names`.
duk_ret_t ListGlobals(duk_context* context, void* names)
{
    auto& globals = *static_cast<GlobalNames*>(names);
    duk_push_global_object(context);
    duk_enum(context, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
    while (duk_next(context, -1, 0)) {
        duk_size_t length = 0;
        if (const char* name = duk_get_lstring(context, -1, &length))
            globals.emplace(name, length);
        duk_pop(context);
    }
    duk_pop_2(context);
    return 0;
}

// Deletes the globals that are not in `keep`, or sets those that cannot be deleted (a `var`) to
// undefined.
duk_ret_t ForgetGlobals(duk_context* context, void* keep)
{
    GlobalNames present;
    ListGlobals(context, &present);
    const auto& kept = *static_cast<const GlobalNames*>(keep);
    duk_push_global_object(context);
    for (const std::string& name : present) {
        if (kept.count(name))
            continue;
        duk_push_lstring(context, name.data(), name.size());
        duk_get_prop_desc(context, -2, 0);
        const bool configurable
            = duk_get_prop_string(context, -1, "configurable") && duk_to_boolean(context, -1);
        duk_pop_2(context);
        duk_push_lstring(context, name.data(), name.size());
        if (configurable) {
            duk_del_prop(context, -2);
        } else {
            duk_push_undefined(context);
            duk_put_prop(context, -3);
        }
    }
    duk_pop(context);
    return 0;
}

duk_ret_t ToStringInPlace(duk_context* context, void*)
{
    duk_to_string(context, -1);
    return 1;
}

duk_ret_t ToNumberInPlace(duk_context* context, void*)
{
    duk_to_number(context, -1);
    return 1;
}

// Replaces the value on top of the stack by its conversion, or by the error the conversion threw
// (an object whose toString and valueOf are no functions, arrays nested past the engine's native
// recursion limit); tells whether it converted.
bool ConvertInPlace(duk_context* context, duk_safe_call_function conversion)
{
    return duk_safe_call(context, conversion, nullptr, 1, 1) == DUK_EXEC_SUCCESS;
}

class SharedHeap {
public:
    SharedHeap()
        : heap_(duk_create_heap(nullptr, nullptr, nullptr, nullptr, OnFatalError))
    {
    }
    ~SharedHeap()
    {
        if (heap_)
            duk_destroy_heap(heap_);
    }
    SharedHeap(const SharedHeap&) = delete;
    SharedHeap& operator=(const SharedHeap&) = delete;

    // A new Duktape thread with its own global environment, kept alive in the heap stash under
    // `slot` until Release.
    duk_context* NewThread(duk_uarridx_t& slot)
    {
        if (!heap_)
            return nullptr;
        slot = TakeSlot();
        duk_push_heap_stash(heap_);
        duk_push_thread_new_globalenv(heap_);
        duk_context* thread = duk_get_context(heap_, -1);
        duk_put_prop_index(heap_, -2, slot);
        duk_pop(heap_);
        return thread;
    }

    void Release(duk_uarridx_t slot)
    {
        duk_push_heap_stash(heap_);
        duk_del_prop_index(heap_, -1, slot);
        duk_pop(heap_);
        freeSlots_.push_back(slot);
    }

    // Pushes the set-up script onto `thread` as a function of that thread's global environment.
    bool PushSetup(duk_context* thread, const Text& setupScript)
    {
        if (setupScript != setupSource_ && !Compile(setupScript))
            return false;
        void* buffer = duk_push_fixed_buffer(thread, setupBytecode_.size());
        std::copy(setupBytecode_.begin(), setupBytecode_.end(), static_cast<unsigned char*>(buffer));
        duk_load_function(thread);
        return true;
    }

private:
    // Slots are reused so that the stash stays as small as the number of engines alive.
    duk_uarridx_t TakeSlot()
    {
        if (freeSlots_.empty())
            return nextSlot_++;
        const duk_uarridx_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }

    bool Compile(const Text& setupScript)
    {
        const std::string source = LocalToUtf8(setupScript);
        if (duk_pcompile_lstring(heap_, 0, source.data(), source.size()) != 0) {
            duk_pop(heap_);
            return false;
        }
        duk_dump_function(heap_);
        duk_size_t size = 0;
        const auto* bytes = static_cast<const unsigned char*>(duk_get_buffer(heap_, -1, &size));
        setupBytecode_.assign(bytes, bytes + size);
        setupSource_ = setupScript;
        duk_pop(heap_);
        return true;
    }

    duk_context* heap_;
    duk_uarridx_t nextSlot_ = 0;
    std::vector<duk_uarridx_t> freeSlots_;
    Text setupSource_;
    std::vector<unsigned char> setupBytecode_;
};

SharedHeap& HeapOfThisThread()
{
    thread_local SharedHeap heap;
    return heap;
}

class DuktapeEngine : public ScriptEngine {
public:
    DuktapeEngine(SharedHeap& heap, duk_context* thread, duk_uarridx_t slot)
        : heap_(heap)
        , thread_(thread)
        , slot_(slot)
    {
    }
    ~DuktapeEngine() override { heap_.Release(slot_); }
    DuktapeEngine(const DuktapeEngine&) = delete;
    DuktapeEngine& operator=(const DuktapeEngine&) = delete;

    bool RunSetup(const Text& setupScript)
    {
        if (!heap_.PushSetup(thread_, setupScript))
            return false;
        const bool ran = duk_pcall(thread_, 0) == DUK_EXEC_SUCCESS;
        duk_pop(thread_);
        return ran;
    }

    void AddCode(const Text& code) override { Eval(code); }

    void ForbidReuse() override { reusable_ = false; }
    bool Reusable() const { return reusable_; }

    // Deletes every global that is not among `setupGlobals`, or sets it to undefined where it
    // cannot be deleted; true when that went through.
    bool Forget(const GlobalNames& setupGlobals)
    {
        const bool forgot
            = duk_safe_call(thread_, ForgetGlobals, const_cast<GlobalNames*>(&setupGlobals), 0, 1)
            == DUK_EXEC_SUCCESS;
        duk_pop(thread_);
        return forgot;
    }

    GlobalNames Globals()
    {
        GlobalNames names;
        if (duk_safe_call(thread_, ListGlobals, &names, 0, 1) != DUK_EXEC_SUCCESS)
            names.clear();
        duk_pop(thread_);
        return names;
    }

    void Eval(const Text& code) override
    {
        Run(code);
        duk_pop(thread_);
    }

    Text EvalText(const Text& code) override
    {
        Text result;
        if (Run(code) && !duk_is_null_or_undefined(thread_, -1) && ConvertInPlace(thread_, ToStringInPlace)) {
            duk_size_t length = 0;
            const char* bytes = duk_get_lstring(thread_, -1, &length);
            result = FromEngineString(bytes, length);
        }
        duk_pop(thread_);
        return result;
    }

    double EvalNumber(const Text& code) override
    {
        double result = 0;
        if (Run(code) && !duk_is_null_or_undefined(thread_, -1)) {
            const bool isNumber = duk_is_number(thread_, -1);
            if (ConvertInPlace(thread_, ToNumberInPlace))
                result = duk_get_number(thread_, -1);
            if (!isNumber && std::isnan(result))
                result = 0;
        }
        duk_pop(thread_);
        return result;
    }

    // A conversion to a boolean never runs script and cannot fail.
    bool EvalBoolean(const Text& code) override
    {
        const bool result = Run(code) && duk_to_boolean(thread_, -1);
        duk_pop(thread_);
        return result;
    }

private:
    // Compiles and runs `code` as global program code; leaves its value, or the error, on the
    // stack and tells whether it ran.
    bool Run(const Text& code)
    {
        const std::string source = LocalToUtf8(code);
        const bool ran = duk_pcompile_lstring(thread_, 0, source.data(), source.size()) == 0
            && duk_pcall(thread_, 0) == DUK_EXEC_SUCCESS;
        if (!ran) {
            reusable_ = false;
            if (Tracing(TraceArea::Script))
                TraceError(source);
        }
        return ran;
    }

    // The error on top of the stack, with the start of the code that threw it.
    void TraceError(const std::string& source)
    {
        duk_dup_top(thread_);
        duk_size_t length = 0;
        const char* error = duk_safe_to_lstring(thread_, -1, &length);
        const std::string message
            = WideToMultiByte(CodePage::Utf8, Cesu8ToWide(std::string_view(error, length)));
        duk_pop(thread_);
        Trace(TraceArea::Script, message + " in: " + source.substr(0, 200));
    }

    SharedHeap& heap_;
    duk_context* thread_;
    duk_uarridx_t slot_;
    bool reusable_ = true;
};

bool reuseEngines = true;
thread_local long reused = 0;

// The engines of a thread that are ready to be reused, all set up with the same script.
class ReusableEngines {
public:
    static constexpr size_t Capacity = 8;

    std::unique_ptr<DuktapeEngine> Take(const Text& setupScript)
    {
        if (setupScript != setupScript_ || engines_.empty())
            return nullptr;
        std::unique_ptr<DuktapeEngine> engine = std::move(engines_.back());
        engines_.pop_back();
        return engine;
    }

    // Keeps `engine` for the next user when nothing can tell it from a new one; lets it go
    // otherwise.
    void Return(std::unique_ptr<DuktapeEngine> engine, const Text& setupScript)
    {
        if (!reuseEngines || !engine->Reusable() || engines_.size() >= Capacity || setupScript != setupScript_
            || setupGlobals_.empty() || !engine->Forget(setupGlobals_))
            return;
        engines_.push_back(std::move(engine));
    }

    // Notes the globals that the set-up script leaves, from an engine that has run nothing else.
    void NoteSetup(DuktapeEngine& fresh, const Text& setupScript)
    {
        if (setupScript == setupScript_ && !setupGlobals_.empty())
            return;
        engines_.clear();
        setupScript_ = setupScript;
        setupGlobals_ = fresh.Globals();
    }

private:
    Text setupScript_;
    GlobalNames setupGlobals_;
    std::vector<std::unique_ptr<DuktapeEngine>> engines_;
};

// Made after the thread's heap, so that it goes before it.
ReusableEngines& PoolOfThisThread()
{
    thread_local ReusableEngines pool;
    return pool;
}

std::shared_ptr<ScriptEngine> Shared(std::unique_ptr<DuktapeEngine> engine, const Text& setupScript)
{
    ReusableEngines* pool = &PoolOfThisThread();
    return std::shared_ptr<ScriptEngine>(engine.release(), [pool, setupScript](ScriptEngine* released) {
        pool->Return(std::unique_ptr<DuktapeEngine>(static_cast<DuktapeEngine*>(released)), setupScript);
    });
}

} // namespace

void SetScriptEngineReuse(bool reuse)
{
    reuseEngines = reuse;
}

long ScriptEnginesReused()
{
    return reused;
}

std::shared_ptr<ScriptEngine> CreateScriptEngine(const Text& setupScript)
{
    SharedHeap& heap = HeapOfThisThread();
    ReusableEngines& pool = PoolOfThisThread();
    if (reuseEngines)
        if (std::unique_ptr<DuktapeEngine> pooled = pool.Take(setupScript)) {
            ++reused;
            return Shared(std::move(pooled), setupScript);
        }
    duk_uarridx_t slot = 0;
    duk_context* thread = heap.NewThread(slot);
    if (thread == nullptr)
        return nullptr;
    auto engine = std::make_unique<DuktapeEngine>(heap, thread, slot);
    if (!engine->RunSetup(setupScript))
        return nullptr;
    if (reuseEngines)
        pool.NoteSetup(*engine, setupScript);
    return Shared(std::move(engine), setupScript);
}
