#pragma once

// A sequence of operations on several JSON documents of one thread, chosen by a source of small
// numbers, with every result written to a transcript: two runs of the same choices can be
// compared, one with engines reused between documents and one with every engine new. The
// paths include names that the documents' scripts use themselves (v, ary, key, da), prototype
// names, and paths outside the plain grammar that read globals directly, so that anything one
// document left behind would show in a later one.
#include "shortvideo/json/ScriptJson.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class DocumentScript {
public:
    DocumentScript(std::function<unsigned()> choose, std::function<Gbk()> data)
        : choose_(std::move(choose))
        , data_(std::move(data))
    {
    }

    std::vector<Gbk> Run(int steps)
    {
        transcript_.clear();
        documents_.clear();
        for (int step = 0; step < steps; ++step)
            Step();
        documents_.clear();
        return transcript_;
    }

private:
    static constexpr std::array<const char*, 26> Paths = {"", "data", "data.item", "data.replies",
        "replies[0]", "[0]", "[1].v", "list", "list[2]", "message", "a", "o.k", "__proto__", "constructor",
        "v", "ary", "key", "da", "toJSONString", "parseJSON", "length", "get__count", "missing||v",
        "missing||ary", "missing||leak", "missing||Object.prototype.polluted"};
    static constexpr std::array<const char*, 8> Expressions
        = {"1+2", "{}", "[1,2]", "\"12\"", "v=5", "this.leak=1", "Object.prototype.polluted=1", "ary='left'"};

    const char* AnyPath() { return Paths[choose_() % Paths.size()]; }
    int AnyIndex() { return static_cast<int>(choose_() % 5) - 1; }

    ScriptJson& AnyDocument()
    {
        if (documents_.empty())
            documents_.emplace_back();
        return documents_[choose_() % documents_.size()];
    }

    void Note(const Gbk& what) { transcript_.push_back(what); }
    void Note(const std::string& digits) { transcript_.push_back(Gbk {digits}); }

    void Step()
    {
        switch (choose_() % 16) {
        case 0:
            if (documents_.size() < 4) {
                documents_.emplace_back();
                Note("parsed " + std::to_string(documents_.back().Parse(data_())));
            }
            break;
        case 1:
            if (!documents_.empty())
                documents_.erase(documents_.begin() + static_cast<long>(choose_() % documents_.size()));
            break;
        case 2: Note(AnyDocument().GetJson(AnyPath())); break;
        case 3: Note(AnyDocument().GetText(AnyPath())); break;
        case 4: Note(std::to_string(AnyDocument().GetNumber(AnyPath()))); break;
        case 5: Note(std::to_string(AnyDocument().Count(AnyPath()))); break;
        case 6: Note(std::to_string(static_cast<int>(AnyDocument().GetType(AnyPath())))); break;
        case 7: Note(std::to_string(AnyDocument().Has(AnyPath()))); break;
        case 8: {
            GbkArray names;
            Note(std::to_string(AnyDocument().ListKeys(names, AnyPath())));
            for (const Gbk& name : names)
                Note(name);
            break;
        }
        case 9:
            if (documents_.size() < 4)
                documents_.push_back(AnyDocument().GetObject(AnyPath()));
            break;
        case 10:
            if (documents_.size() < 4)
                documents_.push_back(AnyDocument().GetElementObject(AnyIndex(), AnyPath()));
            break;
        case 11: Note(AnyDocument().GetElementText(AnyIndex(), AnyPath())); break;
        case 12: Note(AnyDocument().ToJson()); break;
        case 13: {
            ScriptJson& document = AnyDocument();
            const char* path = AnyPath();
            document.SetExpression(path, Expressions[choose_() % Expressions.size()]);
            break;
        }
        case 14: {
            ScriptJson& document = AnyDocument();
            const char* path = AnyPath();
            document.SetValue(path, data_());
            break;
        }
        default:
            if (documents_.size() < 4)
                documents_.push_back(AnyDocument());
            break;
        }
    }

    std::function<unsigned()> choose_;
    std::function<Gbk()> data_;
    std::vector<ScriptJson> documents_;
    std::vector<Gbk> transcript_;
};
