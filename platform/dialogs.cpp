// Global memory blocks, dialogs run from in-memory templates and the colour
// dialog. A template is read with every length checked against its block;
// the user is asked through zenity when there is a display, else the answer
// comes from TVL_DIALOG_ANSWER.
#include "platform/dialogs.h"

#include "platform/ask_user.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/messagebox.h"
#include "platform/sync.h"
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- global memory ----

struct GlobalBlock : HandleObject {
    // The block's contents are zero-filled by GlobalAlloc and never resized afterwards, so the
    // pointer GlobalLock returns stays valid until GlobalFree.
    std::vector<uint8_t> bytes;
    // The count of outstanding GlobalLock calls. It affects only what GlobalUnlock returns;
    // GlobalFree frees a block whatever the count.
    int locks = 0;
};

// Live blocks, to find the one a template lies in.
std::mutex BlockLock;
// GlobalAlloc adds a block here, GlobalFree removes it before deleting it, and TemplateLimit scans
// the list, each under BlockLock.
std::vector<GlobalBlock*> Blocks;

GlobalBlock* FindBlock(HGLOBAL handle)
{
    return static_cast<GlobalBlock*>(FindHandle(handle, HandleKind::GlobalMemory));
}

// ---- templates ----

struct DialogItem {
    // The control id from the template. ItemById returns the first item with an id, so a duplicate
    // id hides the later items.
    WORD id = 0;
    // The class atom when the template gives the class as 0xFFFF and a number, otherwise 0.
    // DialogStaticAtom and DialogEditAtom are compared against it.
    WORD atom = 0;
    DWORD style = 0;
    std::string text;  // code page 1252
};

// A dialog lives on DialogBoxIndirectParamA's stack. Its address is its HWND and each item's
// address is that item's HWND, so these handles resolve only while the dialog is in LiveDialogs.
struct DialogWindow {
    std::string title;  // UTF-8, for the user's dialog
    std::vector<std::unique_ptr<DialogItem>> items;
    HWND focus = nullptr;
    // Set by EndDialog; result stays IDCANCEL until then.
    bool ended = false;
    INT_PTR result = IDCANCEL;
};

// Dialogs that run now (nested ones stack); their items are the HWNDs.
std::mutex DialogLock;
// Holds pointers only. LiveDialog adds and removes them around a dialog's run, and lookups compare
// HWNDs with these addresses, so a stale handle simply finds nothing.
std::vector<DialogWindow*> LiveDialogs;

DialogWindow* FindDialog(HWND handle)
{
    std::lock_guard<std::mutex> lock(DialogLock);
    for (DialogWindow* d : LiveDialogs)
        if (reinterpret_cast<HWND>(d) == handle)
            return d;
    return nullptr;
}

// Searches the items of every live dialog, so an item handle resolves only while its dialog runs.
DialogItem* FindItem(HWND handle)
{
    std::lock_guard<std::mutex> lock(DialogLock);
    for (DialogWindow* d : LiveDialogs)
        for (auto& item : d->items)
            if (reinterpret_cast<HWND>(item.get()) == handle)
                return item.get();
    return nullptr;
}

// Takes no lock: the caller already holds the dialog, whose items do not change after
// ReadTemplate.
DialogItem* ItemById(DialogWindow* dialog, int id)
{
    for (auto& item : dialog->items)
        if (item->id == id)
            return item.get();
    return nullptr;
}

// Reads a template out of its bytes; every field is checked against the end.
class TemplateReader {
public:
    // ok_ is sticky. After the first read past size_, every Word returns 0 and the position stops,
    // so a caller can read a whole structure and test Ok once.
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }

    void Align(size_t boundary)
    {
        // Rounds up relative to the template's start: at position 13 with boundary 4, (13 + 3) / 4
        // * 4 gives 16.
        pos_ = (pos_ + boundary - 1) / boundary * boundary;
        if (pos_ > size_)
            ok_ = false;
    }
    WORD Word()
    {
        if (!ok_ || pos_ + 2 > size_) {
            ok_ = false;
            return 0;
        }
        // Words are little-endian: bytes 0x34 and 0x12 give 0x1234.
        WORD w = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return w;
    }
    DWORD Dword()
    {
        // The low word is read in its own statement so that it is read first; inside one
        // expression the order of the two Word calls would be unspecified.
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    // A zero-terminated UTF-16 text as UTF-8.
    std::string Text()
    {
        std::string out;
        // Reading stops at the zero unit or at the first failed read. Each UTF-16 unit is mapped
        // to one code page 1252 byte and then to UTF-8, and a unit with no such byte becomes "?".
        for (WORD unit; ok_ && (unit = Word()) != 0;) {
            char utf8[8];
            char single[2] = {0, 0};
            int byte = CodePointToCp1252(unit);
            if (byte >= 0) {
                single[0] = static_cast<char>(byte);
                Cp1252ToUtf8(single, utf8, sizeof utf8);
                out += utf8;
            } else {
                out += '?';
            }
        }
        return out;
    }
    // A class or menu: 0 none, 0xFFFF and an atom, or a name.
    WORD Atom()
    {
        WORD first = Word();
        if (first == 0)
            return 0;
        // 0xFFFF is followed by an ordinal, which is returned.
        if (first == 0xFFFF)
            return Word();
        // Any other first unit is the first character of a name. The position steps back so that
        // Text reads the whole name, which is skipped, giving atom 0.
        pos_ -= 2;
        Text();
        return 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The bytes a template may take: up to the end of the global block it lies
// in; a template elsewhere is the caller's memory, read up to 64 KiB as the
// home platform would.
size_t TemplateLimit(const DLGTEMPLATE* dialogTemplate)
{
    // A template inside a block may be read up to the block's end: a 100-byte block with the
    // template at offset 40 gives a limit of 60.
    const uint8_t* start = reinterpret_cast<const uint8_t*>(dialogTemplate);
    std::lock_guard<std::mutex> lock(BlockLock);
    for (GlobalBlock* block : Blocks) {
        const uint8_t* begin = block->bytes.data();
        const uint8_t* end = begin + block->bytes.size();
        if (start >= begin && start < end)
            return static_cast<size_t>(end - start);
    }
    return 1u << 16;
}

bool ReadTemplate(const DLGTEMPLATE* dialogTemplate, size_t limit, DialogWindow* dialog)
{
    // Walks the DLGTEMPLATE layout: style, extended style, item count, four position and size
    // words, menu, class, title and, with DS_SETFONT, a point size and a font name. Only the title
    // and each item's style, id, class atom and text are kept.
    TemplateReader r(reinterpret_cast<const uint8_t*>(dialogTemplate), limit);
    DWORD style = r.Dword();
    r.Dword();
    WORD count = r.Word();
    for (int i = 0; i < 4; i++)
        r.Word();
    r.Atom();  // menu
    r.Atom();  // class
    dialog->title = r.Text();
    if (style & DS_SETFONT) {
        r.Word();
        r.Text();
    }
    // Each item starts on a four-byte boundary and holds style, extended style, four position
    // words, a 16-bit id, class, text and a byte count of creation data. The loop stops at the
    // first failed read, and the whole template is then rejected.
    for (WORD i = 0; i < count && r.Ok(); i++) {
        r.Align(4);
        auto item = std::make_unique<DialogItem>();
        item->style = r.Dword();
        r.Dword();
        for (int k = 0; k < 4; k++)
            r.Word();
        item->id = r.Word();
        item->atom = r.Atom();
        std::string utf8 = r.Text();
        char text[1024];
        // Item texts are held in code page 1252, converted through a 1024-byte buffer.
        Utf8ToCp1252(utf8.c_str(), text, sizeof text);
        item->text = text;
        WORD extra = r.Word();
        // The extra count is in bytes and is skipped one word at a time: 6 gives 3 words.
        for (WORD k = 0; k < extra / 2; k++)
            r.Word();
        dialog->items.push_back(std::move(item));
    }
    return r.Ok();
}

// What the user answered: true for OK with the entry's text.
bool AskForEntry(DialogWindow* dialog, std::string* answer)
{
    std::string prompt;
    // When there are several static items the loop keeps the last one's text as the prompt; with
    // none the prompt is empty.
    for (auto& item : dialog->items)
        if (item->atom == DialogStaticAtom) {
            char utf8[2048];
            Cp1252ToUtf8(item->text.c_str(), utf8, sizeof utf8);
            prompt = utf8;
        }
    // AskUser shows an entry box when there is a display, and otherwise gives the scripted answer.
    return AskUser({"--entry", "--title=" + dialog->title, "--text=" + prompt}, answer);
}

void Send(DialogWindow* dialog, DLGPROC procedure, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog's address is passed as its HWND; the procedure's return value is not used.
    procedure(reinterpret_cast<HWND>(dialog), message, wParam, lParam);
}

// Registers the dialog for the length of its run, so that GetDlgItem, EndDialog and the rest can
// find it when the procedure calls them. The destructor removes it on every return path, the early
// ones included.
struct LiveDialog {
    explicit LiveDialog(DialogWindow* d) : dialog(d)
    {
        std::lock_guard<std::mutex> lock(DialogLock);
        LiveDialogs.push_back(d);
    }
    ~LiveDialog()
    {
        std::lock_guard<std::mutex> lock(DialogLock);
        LiveDialogs.erase(std::remove(LiveDialogs.begin(), LiveDialogs.end(), dialog), LiveDialogs.end());
    }
    DialogWindow* dialog;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns ASCII capitals into lower case, so 'B' becomes 'b' and gives 11. Any
    // other character gives -1.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

// The flags are ignored and every block is zero-filled. If allocation fails, the block is deleted
// and null returned before it is listed anywhere.
HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    auto* block = new GlobalBlock();
    block->kind = HandleKind::GlobalMemory;
    try {
        block->bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        delete block;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(BlockLock);
    Blocks.push_back(block);
    return RegisterHandle(block);
}

LPVOID GlobalLock(HGLOBAL handle)
{
    GlobalBlock* block = FindBlock(handle);
    if (!block)
        return nullptr;
    // The count only tracks calls; every lock returns the same pointer.
    block->locks++;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    GlobalBlock* block = FindBlock(handle);
    if (!block || block->locks == 0)
        return FALSE;
    // Returns TRUE while other locks remain, and FALSE when this was the last one or the block was
    // not locked.
    return --block->locks > 0 ? TRUE : FALSE;
}

// Returns null on success and the handle itself on failure. The block is unlisted under BlockLock
// before it is deleted, so TemplateLimit cannot reach it afterwards.
HGLOBAL GlobalFree(HGLOBAL handle)
{
    GlobalBlock* block = FindBlock(handle);
    if (!block || !UnregisterHandle(handle))
        return handle;
    {
        std::lock_guard<std::mutex> lock(BlockLock);
        Blocks.erase(std::remove(Blocks.begin(), Blocks.end(), block), Blocks.end());
    }
    delete block;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    GlobalBlock* block = FindBlock(handle);
    return block ? block->bytes.size() : 0;
}

// The owner window is ignored. The procedure gets WM_SETFONT only when the template has
// DS_SETFONT, then WM_INITDIALOG with init, and a procedure that calls EndDialog there ends the
// dialog without asking the user. A null template or procedure, or a template that reads past its
// limit, gives -1.
INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DLGTEMPLATE* dialogTemplate, HWND, DLGPROC procedure, LPARAM init)
{
    if (!dialogTemplate || !procedure)
        return -1;
    DialogWindow dialog;
    if (!ReadTemplate(dialogTemplate, TemplateLimit(dialogTemplate), &dialog))
        return -1;
    LiveDialog live(&dialog);
    if (dialogTemplate->style & DS_SETFONT)
        Send(&dialog, procedure, WM_SETFONT, 0, 0);
    Send(&dialog, procedure, WM_INITDIALOG, 0, init);
    if (dialog.ended)
        return dialog.result;
    std::string answer;
    // On OK the answer is copied into the first edit item before WM_COMMAND is sent, so the
    // procedure can read it with GetDlgItemTextA while it handles IDOK.
    if (AskForEntry(&dialog, &answer)) {
        DialogItem* entry = nullptr;
        for (auto& item : dialog.items)
            if (item->atom == DialogEditAtom && !entry)
                entry = item.get();
        if (entry) {
            char text[1024];
            Utf8ToCp1252(answer.c_str(), text, sizeof text);
            entry->text = text;
        }
        DialogItem* ok = ItemById(&dialog, IDOK);
        // lParam is the OK item's address, or null when the template has no IDOK item.
        Send(&dialog, procedure, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    } else {
        DialogItem* cancel = ItemById(&dialog, IDCANCEL);
        Send(&dialog, procedure, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    }
    // The procedure sets the result through EndDialog; if it never calls it, the run counts as
    // cancelled.
    return dialog.ended ? dialog.result : IDCANCEL;
}

HWND GetDlgItem(HWND handle, int id)
{
    DialogWindow* dialog = FindDialog(handle);
    DialogItem* item = dialog ? ItemById(dialog, id) : nullptr;
    return reinterpret_cast<HWND>(item);
}

UINT GetDlgItemTextA(HWND handle, int id, LPSTR out, int size)
{
    if (!out || size <= 0)
        return 0;
    // out is emptied first, so an unknown dialog or id leaves an empty string.
    out[0] = '\0';
    DialogWindow* dialog = FindDialog(handle);
    DialogItem* item = dialog ? ItemById(dialog, id) : nullptr;
    if (!item)
        return 0;
    // At most size - 1 bytes are copied and a terminator added: text "12345" with size 4 gives
    // "123" and returns 3.
    size_t n = std::min(item->text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, item->text.data(), n);
    out[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL SetDlgItemTextA(HWND handle, int id, LPCSTR text)
{
    DialogWindow* dialog = FindDialog(handle);
    DialogItem* item = dialog ? ItemById(dialog, id) : nullptr;
    if (!item)
        return FALSE;
    // A null text clears the item.
    item->text = text ? text : "";
    return TRUE;
}

BOOL EndDialog(HWND handle, INT_PTR result)
{
    DialogWindow* dialog = FindDialog(handle);
    if (!dialog)
        return FALSE;
    // Only marks the dialog; DialogBoxIndirectParamA reads the mark after each message it sends.
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}

// One focus for the whole process rather than one per dialog.
static HWND FocusedItem = nullptr;

HWND SetFocus(HWND item)
{
    HWND previous = FocusedItem;
    // An unknown handle leaves the focus as it was, but the previous focus is still returned.
    if (FindItem(item))
        FocusedItem = item;
    return previous;
}

HWND GetFocus()
{
    // Once the item's dialog has ended, the stored handle matches no live item and null is
    // returned.
    return FindItem(FocusedItem) ? FocusedItem : nullptr;
}

bool ParseColourAnswer(const char* text, COLORREF* out)
{
    if (!text)
        return false;
    // Leading blanks are skipped. "#RRGGBB" needs six hex digits and ignores anything after them;
    // otherwise "rgb(r,g,b)" or the first three numbers of "rgba(...)" are taken.
    while (*text == ' ')
        text++;
    int r = 0, g = 0, b = 0;
    if (text[0] == '#' && std::strlen(text) >= 7) {
        int digits[6];
        for (int i = 0; i < 6; i++)
            if ((digits[i] = HexDigit(text[1 + i])) < 0)
                return false;
        // Each pair of hex digits is one channel: "#1A2B3C" gives r 26, g 43 and b 60.
        r = digits[0] * 16 + digits[1];
        g = digits[2] * 16 + digits[3];
        b = digits[4] * 16 + digits[5];
    } else if (std::sscanf(text, "rgb(%d,%d,%d)", &r, &g, &b) != 3 &&
               std::sscanf(text, "rgba(%d,%d,%d", &r, &g, &b) != 3) {
        return false;
    }
    // A channel outside 0 to 255 rejects the answer and leaves out untouched.
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return false;
    *out = static_cast<COLORREF>(r | (g << 8) | (b << 16));
    return true;
}

BOOL ChooseColorA(CHOOSECOLORA* choice)
{
    if (!choice)
        return FALSE;
    char start[16];
    // Without CC_RGBINIT the dialog starts at black. COLORREF keeps red in the low byte, so
    // printing the bytes from low to high writes #RRGGBB: 0x0000FF starts at "#FF0000".
    COLORREF c = choice->Flags & CC_RGBINIT ? choice->rgbResult : 0;
    std::snprintf(start, sizeof start, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    std::vector<std::string> args = {"--color-selection", std::string("--color=") + start};
    // Titled with the caption of the window it belongs to, as the program's
    // other boxes are, rather than with the helper's own name.
    char caption[256];
    if (choice->hwndOwner && GetWindowTextA(choice->hwndOwner, caption, sizeof caption) > 0)
        args.push_back("--title=" + ToUtf8(caption));
    std::string answer;
    // A cancelled dialog, or an answer ParseColourAnswer cannot read, returns FALSE with rgbResult
    // unchanged.
    bool answered = AskUser(args, &answer);
    COLORREF colour = 0;
    if (!answered || !ParseColourAnswer(answer.c_str(), &colour))
        return FALSE;
    choice->rgbResult = colour;
    return TRUE;
}

// ---- file dialogs ----

namespace {

// The filter's pairs; every text is bounded by the block's end marker.
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter)
{
    // The filter is pairs of zero-terminated name and pattern texts, ended by an empty text:
    // "Plans\0*.pln\0\0" gives one pair. A name with no pattern text after it ends the list and is
    // dropped.
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!filter)
        return pairs;
    // A filter never runs longer than this; a missing end marker stops here.
    const char* end = filter + 4096;
    const char* p = filter;
    while (p < end && *p) {
        // strnlen keeps each text within the 4096-byte cap.
        std::string name(p, strnlen(p, static_cast<size_t>(end - p)));
        p += name.size() + 1;
        if (p >= end || !*p)
            break;
        std::string patterns(p, strnlen(p, static_cast<size_t>(end - p)));
        p += patterns.size() + 1;
        pairs.emplace_back(name, patterns);
    }
    return pairs;
}

// The dialog's patterns as zenity takes them, blank-separated. Windows
// matches them without regard to case, zenity's filter does not: each one
// is offered as written, in lower case and in upper case ("*.pln *.PLN").
std::string PatternsOfBothCases(const std::string& patterns)
{
    // Patterns are split at ';' or a blank, and add drops empty pieces from doubled separators as
    // well as repeats. For example, "*.pln;*.Fms" gives "*.pln *.PLN *.Fms *.fms *.FMS".
    std::vector<std::string> out;
    auto add = [&out](const std::string& p) {
        if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    };
    size_t start = 0;
    // The <= lets the last piece, which has no separator after it, be taken; start then moves past
    // the end.
    while (start <= patterns.size()) {
        size_t end = patterns.find_first_of("; ", start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        std::string lower = p, upper = p;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        add(p);
        add(lower);
        add(upper);
        start = end + 1;
    }
    std::string list;
    for (const std::string& p : out)
        list += (list.empty() ? "" : " ") + p;
    return list;
}

bool HasExtension(const std::string& path)
{
    // A dot counts only after the last slash: "maps.v2/plan" has no extension, while "plan.pln"
    // has one.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

BOOL RunFileDialog(OPENFILENAMEA* dialog, bool save)
{
    if (!dialog || !dialog->lpstrFile || dialog->nMaxFile == 0)
        return FALSE;
    // Headless the filter list is not read at all: only zenity needs it.
    std::vector<std::string> args;
    if (CanAskUser())
        args = FileDialogArguments(dialog, save);
    std::string answer;
    // Headless, args is empty and AskUser falls back to TVL_DIALOG_ANSWER. An empty answer counts
    // as a cancel.
    bool answered = AskUser(args, &answer);
    if (!answered || answer.empty())
        return FALSE;
    std::string path = FromUtf8(answer);
    NormalizePath(path.data());
    // A relative answer is placed under the initial folder, which gets a trailing slash if it
    // lacks one.
    if (path[0] != '/' && dialog->lpstrInitialDir && *dialog->lpstrInitialDir) {
        std::string folder = dialog->lpstrInitialDir;
        NormalizePath(folder.data());
        if (folder.back() != '/')
            folder += '/';
        path = folder + path;
    }
    // The default extension is added only when the name has none.
    if (dialog->lpstrDefExt && *dialog->lpstrDefExt && !HasExtension(path))
        path += std::string(".") + dialog->lpstrDefExt;
    struct stat st;
    if ((dialog->Flags & OFN_FILEMUSTEXIST) && (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
        return FALSE;
    if (dialog->Flags & OFN_PATHMUSTEXIST) {
        // The folder keeps its trailing slash. A bare name gives an empty folder, which is not
        // checked.
        std::string folder = path.substr(0, path.find_last_of('/') + 1);
        if (!folder.empty() && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return FALSE;
    }
    // nMaxFile counts the terminator. A path that does not fit returns FALSE and leaves lpstrFile
    // unchanged.
    if (path.size() + 1 > dialog->nMaxFile)
        return FALSE;
    std::memcpy(dialog->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('/');
    // For "/data/plan.pln" the name starts at offset 6 and the extension at 11, just past the dot.
    dialog->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = path.find_last_of('.');
    dialog->nFileExtension = static_cast<WORD>(HasExtension(path) ? dot + 1 : 0);
    return TRUE;
}

}  // namespace

// A save dialog starts at its prefilled file name, an absolute one as it is and a relative one
// under the initial folder; otherwise it starts at the initial folder. Each filter becomes one
// "--file-filter=name | patterns" argument.
std::vector<std::string> FileDialogArguments(const OPENFILENAMEA* dialog, bool save)
{
    std::vector<std::string> args = {"--file-selection"};
    if (save)
        args.push_back("--save");
    if (dialog->lpstrTitle)
        args.push_back("--title=" + ToUtf8(dialog->lpstrTitle));
    std::string start;
    if (dialog->lpstrInitialDir && *dialog->lpstrInitialDir) {
        start = dialog->lpstrInitialDir;
        NormalizePath(start.data());
        if (start.back() != '/')
            start += '/';
    }
    if (save && dialog->lpstrFile && *dialog->lpstrFile) {
        // strnlen stops at nMaxFile, so a buffer without a terminator is read no further than its
        // size.
        std::string name(dialog->lpstrFile, strnlen(dialog->lpstrFile, dialog->nMaxFile));
        NormalizePath(name.data());
        start = name[0] == '/' ? name : start + name;
    }
    if (!start.empty())
        args.push_back("--filename=" + ToUtf8(start));
    for (const auto& [name, patterns] : FilterPairs(dialog->lpstrFilter))
        args.push_back("--file-filter=" + ToUtf8(name) + " | " + ToUtf8(PatternsOfBothCases(patterns)));
    return args;
}

BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, false); }

BOOL GetSaveFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, true); }
