#pragma once
// The one shape of every editor: the parameters, the topics and the BACnet
// access rules. An editor holds what its window shows between one opening
// and the next; its file is written only by OK, and only when the check
// passes. Each editor opens with a show() of its own (the arguments
// differ), which ends in opened(); the rest is shared:
//
//   problems()    every finding of the check: errors, which OK refuses,
//                 and warnings, which OK puts to the user ("Save anyway?");
//   ok()          the one OK flow: the editor's own step before the check
//                 (the table editors' empty rows), the check, then the save
//                 (keeping the original first after an incomplete load);
//   isModified()  whether anything differs from what was loaded or saved,
//                 which decides the "Discard your changes?" question;
//   discard()     closing without OK: undoes what editing did outside the
//                 file (a certificate copied into the project).
//
// Refusals are put to the user through Dialogs: first bringIntoView(),
// then the error box, so that the window shows the refused value.
#include "common/Result.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tessivor {

class Dialogs;

// How the user leaves an editor without OK.
enum class CloseWay {
    CancelButton, // an explicit choice: discards at once
    Escape,       // Escape or the window's close box: may be a slip
};

// Whether leaving by `way` first asks "Discard your changes?" (message
// kMsgDiscardChanges): only for Escape and the close box, and only when
// something was changed.
bool asksBeforeClosing(CloseWay way, bool modified);

inline constexpr int kMsgDiscardChanges = 6543;

class FileEditor {
public:
    virtual ~FileEditor() = default;

    // Everything OK checks, in order: errors and warnings.
    virtual Problems problems() const = 0;
    // What OK refuses: the first error of problems(), or nothing.
    std::optional<Refusal> check() const;

    // OK: runs the editor's step before the check (which may ask and may
    // refuse), then the check: the first error is brought into view and
    // shown in an error box, and nothing is written; warnings are put to
    // the user ("Save anyway?"), and No writes nothing either (the first
    // warning is then the refusal, brought into view). Otherwise writes `file` (after
    // an incomplete load the original is kept as FILE.bak first) and takes
    // what was written as the unchanged state. Throws tessivor::Error when
    // a file cannot be read or written; nothing is written then.
    OkResult ok(const std::filesystem::path& file, Dialogs& dialogs);

    // Whether anything differs from what the last opening loaded or the
    // last OK saved.
    virtual bool isModified() const = 0;
    // Whether the last load stopped at an error and no save has happened
    // since: the next save keeps the original file first.
    bool loadIncomplete() const { return keepOriginal_; }

    // Closing without OK. Nothing by default: only OK writes the file.
    virtual void discard() {}

    // The text telling the user where the original file was kept.
    std::string backupKeptMessage(const std::filesystem::path& backup) const;

protected:
    // The end of every opening: whether the next save keeps the original
    // first, and the state just loaded as the unchanged one.
    void opened(bool keepOriginal);

    // The editor's own step before the check. A refusal returned here has
    // been shown already and ends OK.
    virtual std::optional<Refusal> beforeCheck(Dialogs&) { return std::nullopt; }
    // Replaces `file` with what the editor holds.
    virtual void write(const std::filesystem::path& file) = 0;
    // Takes what the editor holds now as the unchanged state.
    virtual void markUnchanged() = 0;
    // String-table row of the "original kept" text.
    virtual int backupMessageRow() const = 0;

private:
    bool keepOriginal_ = false;
};

} // namespace tessivor
