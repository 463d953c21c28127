#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class FileFault {
    None,
    DiskFull, // no room left on the disk, or over the user's quota
    Other,
};

// The file that a save fills: "<target>.part" beside the target, with a note kept beside it that
// says which file its bytes belong to, locked while it is open so that no other save writes it.
// A part file of that name that another program left (without a note of the program's own) is
// never touched: the save's takes the next free name, "<target>.2.part" and on. It becomes the
// target in one step once whole, so that until then an older file of the target's name stays
// whole and no half file ever carries it.
class PartFile {
public:
    virtual ~PartFile() = default;

    // The bytes it holds.
    virtual std::uint64_t Size() const = 0;
    // The note kept beside it; empty when there is none.
    virtual std::string Note() const = 0;
    // Empties it and keeps `note` beside it.
    virtual FileFault Restart(const std::string& note) = 0;
    // Keeps `note` beside it in place of the one before.
    virtual FileFault WriteNote(const std::string& note) = 0;
    virtual FileFault Append(const char* data, std::size_t length) = 0;
    // Puts its bytes on the disk and puts it in the target's place; the note goes.
    virtual FileFault Finish() = 0;
    // Removes it and its note.
    virtual void Remove() = 0;
};

// A part file opened, or why none could be.
struct OpenedPart {
    std::unique_ptr<PartFile> part;
    bool inUse = false; // another save, of this program or of another copy of it, writes it
    FileFault fault = FileFault::None;
};
