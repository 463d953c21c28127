#pragma once

#include "core/Account.h"
#include "core/Control.h"
#include "core/PartFile.h"
#include "core/Saves.h"
#include "core/Text.h"
#include "core/Web.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Icons of a message box; the values are those of the Windows message-box styles.
enum class MessageStyle {
    None = 0,
    Error = 16,
    Information = 64,
};

// What a GET gives for an answer whose status is an error (4xx, 5xx): the service's APIs explain
// an error in the body, while an error page is no picture.
enum class ErrorStatus {
    KeepsTheBody,
    GivesNoBody,
};

// Everything the program asks of its surroundings: the window's controls, message boxes, the save
// dialog, clipboard, files, the network, the browser and the player. None reports an error except
// through its result.
//
// Threads. The handlers run on the window's thread, except the Play's, which runs on a thread of
// its own; every operation may be called from either. Whatever the caller's thread:
// - the operations on the window (controls, message boxes, the dialog, the clipboard, files, the
//   busy pointer, the browser, the player) are carried out on the window's thread, one at a time,
//   in the order they were asked for;
// - an operation with a result (reading a control, the selected rows, the dialog's answer, the
//   clipboard's and the file's outcome) and a message box return once carried out, so that to its
//   caller each is synchronous;
// - an operation without a result (writing a caption, adding a row, the player, the browser) may
//   return before it is carried out: what the caller sees through a later operation already
//   shows it;
// - HttpGet, HttpGetSideBySide, HttpGetStreamed, AnnounceGet, Wait, the cache files and the part
//   files run on the caller's thread.
// A Play is cancelled when the window goes while it runs: the transfer under way ends, its message
// box closes, and from then on its calls carry out nothing and return at once with the empty
// result (the empty text, no bytes, no rows, no file, no answer, false).
//
// Texts are in the local code page; each operation that writes a text also takes UTF-8 (`Utf8`),
// for what has no code page to keep.
class Host {
public:
    virtual ~Host() = default;

    // A modal box with the message and one OK button, without a title or owner of its own.
    virtual void ShowMessage(const Text& message, MessageStyle style) = 0;
    virtual void ShowMessage(const Utf8& message, MessageStyle style) = 0;

    virtual Text ReadEditText(Control box) = 0;
    virtual void WriteEditText(Control box, const Text& text) = 0;
    virtual void WriteEditText(Control box, const Utf8& text) = 0;
    virtual void WriteLabelCaption(Control label, const Text& caption) = 0;
    virtual void WriteLabelCaption(Control label, const Utf8& caption) = 0;

    // The picture box shows the image held in `bytes`; empty bytes leave it without a picture.
    virtual void WritePicture(Control picture, const Bytes& bytes) = 0;
    // Exactly the bytes last written, or those of the starting picture.
    virtual Bytes ReadPicture(Control picture) = 0;

    virtual void RemoveAllRows(Control list) = 0;
    // Adds an empty row at the end and returns its index, counted from 0.
    virtual int AddRow(Control list) = 0;
    virtual void SetCellText(Control list, int row, int column, const Text& text) = 0;
    virtual void SetCellText(Control list, int row, int column, const Utf8& text) = 0;
    // The indexes of the selected rows, counted from 0, in ascending order.
    virtual std::vector<int> SelectedRows(Control list) = 0;
    // Shows `details`, plain text with line breaks, beside the row and whenever the pointer
    // rests on it.
    virtual void ShowRowDetails(Control list, int row, const Text& details) = 0;
    virtual void ShowRowDetails(Control list, int row, const Utf8& details) = 0;
    // One line of plain text below the list's rows, which is no row of it; the empty text hides it.
    virtual void ShowListStatus(Control list, const Utf8& status) = 0;

    // While busy the pointer shows that the window is working and cannot answer.
    virtual void SetBusy(bool busy) = 0;
    // A dialog over the window that shows `text` and how far long work has come (`done` of
    // `total`), with a button that cancels it; false once the user has cancelled. EndProgress
    // closes it.
    virtual bool ShowProgress(const Utf8& text, int done, int total) = 0;
    virtual void EndProgress() = 0;

    // Shows the save-file dialog with `title`; the chosen file, or nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskSaveFilePath(Control dialog, const Text& title) = 0;
    // The same dialog, opened in the folder of `proposed` with its name filled in; it asks
    // before replacing a file. Neither takes a file that a save writes or waits to write.
    virtual std::optional<std::filesystem::path> AskSaveFilePath(
        Control dialog, const Utf8& title, const std::filesystem::path& proposed)
        = 0;
    // The user's folders for videos and for documents.
    virtual std::filesystem::path VideoFolder() = 0;
    virtual std::filesystem::path DocumentFolder() = 0;
    // Lists the save in the window of saves and runs it beside the window, two at once at most,
    // the others waiting their turn.
    virtual void StartSave(SaveTask task) = 0;
    // Shows the row of the window of saves in which a save of `file` (as SaveTask names it) runs or
    // waits; false when none does.
    virtual bool ShowSaveOf(const std::string& file) = 0;

    // Makes `text` the clipboard's only content; true when that worked.
    virtual bool SetClipboardText(const Text& text) = 0;
    virtual bool SetClipboardText(const Utf8& text) = 0;
    // Creates or replaces the file so that it holds exactly `bytes`, or leaves an older file of
    // that name whole and says why not.
    virtual FileFault WriteFile(const std::filesystem::path& path, const Bytes& bytes) = 0;

    // Blocking GET of one absolute address: the body bytes as they came, or none when no body
    // could be had.
    virtual Bytes HttpGet(const Text& address, ErrorStatus errorStatus) = 0;
    // Tells that a GET of `address` will be asked for later, after other requests, so that its
    // connection may open meanwhile. Nothing is sent before HttpGet asks for it.
    virtual void AnnounceGet(const Text& address) = 0;
    // Blocking GET with header fields of its own: the answer whatever its status, or why there
    // was none.
    virtual WebAnswer HttpGet(const WebRequest& request) = 0;
    // Sends all the requests at once and hands each answer to `answered`, with the request's
    // index, on the caller's thread as it arrives; returns when every one has been handed over.
    virtual void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t index, WebAnswer answer)>& answered)
        = 0;

    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UnixTime() = 0;
    // A clock that only goes forward, for measuring how long ago something happened.
    virtual std::chrono::steady_clock::time_point SteadyTime() = 0;
    // Waits for `duration`; false when the Play was cancelled meanwhile, which ends the wait.
    virtual bool Wait(std::chrono::milliseconds duration) = 0;

    // Files of the program's own in the user's cache folder, readable by the user alone. Reading
    // gives nothing when the file is missing or unreadable; writing puts the whole of `bytes` in
    // place of the old file, or leaves the old file as it was and gives false.
    virtual std::optional<Bytes> ReadCacheFile(const std::string& name) = 0;
    virtual bool WriteCacheFile(const std::string& name, const Bytes& bytes) = 0;

    // A GET whose body goes to `receive` as it arrives, without a size limit, on the caller's
    // thread, beside every other request; `goOn` is asked every so often, and false ends it.
    virtual StreamedAnswer HttpGetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
        = 0;
    // The part file of a save to `target`, holding what an earlier save left in it, locked until it
    // goes; `isOurs` tells a note of the program's own, and a part file without one is left alone.
    virtual OpenedPart OpenPartFile(
        const std::filesystem::path& target, const std::function<bool(const std::string& note)>& isOurs)
        = 0;

    // Opens the sign-in dialog over the window, or brings the open one forward, and runs `task`
    // beside the window while it is open; its 获取新二维码 runs the task again, and closing it ends
    // the task's waits.
    virtual void StartSignIn(SignInTask task) = 0;
    // The account link at the window's top right.
    virtual void ShowAccount(const AccountView& view) = 0;

    // The program's items in the desktop's keyring (the Secret Service), by name: what a user's
    // other programs cannot read without the keyring's consent, and nothing kept in a file. Each
    // returns once the keyring has answered.
    virtual SecretRead ReadSecret(const std::string& name) = 0;
    virtual KeyringOutcome KeepSecret(const std::string& name, const Bytes& secret) = 0;
    // Done also when there was no such item.
    virtual KeyringOutcome ForgetSecret(const std::string& name) = 0;

    // Hands the address to the default web browser and returns at once.
    virtual void OpenInBrowser(const Text& address) = 0;

    // Stops playback and releases the media.
    virtual void ClosePlayer(Control player) = 0;
    // Opens the media at `url` and starts playing it; the empty text gives no media.
    virtual void WritePlayerUrl(Control player, const Text& url) = 0;
    // Opens the first of the media's addresses that opens, sending its header fields with every
    // request, and starts playing it at its start; no addresses give no media.
    virtual void WritePlayerMedia(Control player, const MediaRequest& media) = 0;
};
