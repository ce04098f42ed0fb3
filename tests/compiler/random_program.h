/*
 * Generates random projects for property tests from one seeded Mersenne Twister, so the same seed
 * and the same sequence of calls give the same projects. Project stores the odd flag and sets the
 * variables' starting values. It then fills the four machines in a fixed order: random items go
 * into an item list, their fields are filled, their exits are wired to ids the list holds, and the
 * list is saved as that machine's text. The generator, the odd flag and a running state counter
 * are members shared by every step and kept between calls, so each project depends on every one
 * drawn before it.
 */
#pragma once

// Random projects for property tests: machines of every kind with their
// exits wired at random, and, when asked, odd records (targets outside the
// machine, negative and huge numbers, stray screen markers, broken labels).

#include "core/project_state.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "scripted_messages.h"

#include <random>
#include <string>
#include <vector>

namespace qvt::test {

class RandomPrograms {
public:
    explicit RandomPrograms(unsigned seed) : rng_(seed) {}

    // A project whose four machines are random. Without `odd`, every exit
    // that is connected leads to an item of its machine and every operand
    // names a variable its kind takes, so the project compiles unless an
    // exit was left open.
    ProjectState Project(bool odd)
    {
        // Stored rather than passed, because every helper below widens its ranges when it is set.
        odd_ = odd;
        ProjectState project;
        project.newProject();
        for (int v = kFirstString; v <= kLastFloat; ++v)
            project.variables[size_t(v)].initialValue = Chance(3) ? "" : "5";
        // The fixed order matters: with the same seed, each machine gets the same draws.
        FillMachine(project, MachineId::Online, false);
        FillMachine(project, MachineId::OnlineTimer, true);
        FillMachine(project, MachineId::Offline, false);
        FillMachine(project, MachineId::OfflineTimer, true);
        // Only odd projects get label text here, and only half of them.
        if (odd_ && Chance(2))
            project.labelText = OddLabel();
        return project;
    }

    // Both bounds are included: Number(1, 3) returns 1, 2 or 3, so Chance(3) is true one time in
    // three.
    int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // True one time in `n`.
    bool Chance(int n) { return Number(1, n) == 1; }

private:
    void FillMachine(ProjectState& project, MachineId machine, bool timer)
    {
        ScriptedMessages messages;
        TitcItemsList items(messages);
        // One machine in four is empty; the others get 1 to 9 items.
        const int count = Chance(4) ? 0 : Number(1, 9);
        std::vector<int> ids;
        // Ids mostly run 1, 2, 3 and so on, but one in five is drawn from 1 to 40, so ids can
        // repeat or leave gaps.
        for (int i = 0; i < count; ++i)
            ids.push_back(Chance(5) ? Number(1, 40) : i + 1);
        for (int id : ids)
            items.PutItem(MakeItem(id, timer, machine == MachineId::Online));
        ids.clear();
        // The ids are read back from the list once every item is in, so Wire chooses among the ids
        // the list holds rather than the drawn ones. The first pass must finish before wiring
        // starts, because each item may lead to any of them.
        items.ForEachItem([&](const TitcItem& item) { ids.push_back(item.id); });
        items.ForEachItem([&](TitcItem& item) { Wire(item, ids); });
        // Cleared first, so the machine's text ends up holding only this list's items.
        project.machineText(machine).clear();
        items.SaveToMachineText(project.machineText(machine));
    }

    std::unique_ptr<TitcItem> MakeItem(int id, bool timer, bool online)
    {
        // Process appears three times and NumCmp twice among the 16 entries, so they are drawn
        // more often than the other kinds.
        std::vector<std::int32_t> kinds = {KindGetSequence, KindSecOfCentury, KindWriteToFlash, KindStrCopy,
                                           KindStrCat,      KindStrLen,       KindStrPos,       KindStrCmp,
                                           KindProcess,     KindNumCmp,       KindGetDate,      KindGetTime,
                                           KindWdt,         KindProcess,      KindNumCmp,       KindProcess};
        // Return appears only in timer machines, Input and ReadKey only outside them, and Sync
        // only in the Online machine. Odd projects lift all three limits.
        if (timer || odd_)
            kinds.push_back(KindTmrReturn);
        if (!timer || odd_) {
            kinds.push_back(KindInput);
            kinds.push_back(KindReadKey);
            if (online || odd_)
                kinds.push_back(KindSync);
        }
        std::unique_ptr<TitcItem> item = CreateItem(kinds[size_t(Number(0, int(kinds.size()) - 1))]);
        item->id = id;
        // The item's place, drawn independently of its id.
        item->row = Number(0, 24);
        item->column = Number(0, 7);
        Fill(*item);
        return item;
    }

    // Odd projects draw one operand in six from -3 to 130, which may name no variable or one of
    // another kind. Otherwise the operand is one of the first five variables of its kind.
    int Str() { return odd_ && Chance(6) ? Number(-3, 130) : Number(kFirstString, kFirstString + 4); }
    int Int() { return odd_ && Chance(6) ? Number(-3, 130) : Number(kFirstInteger, kFirstInteger + 4); }

    void Fill(TitcItem& item)
    {
        // Advances once per item filled, wrapping from 255 to 0, and carries over between machines
        // and projects. Only the waiting items and Sync keep the value.
        stateNumber_ = (stateNumber_ + 1) % 256;
        // The casts are tried in order, and the first that fits fills the item; TItcStrCopyOrCat
        // catches both StrCopy and StrCat. Kinds with no branch here, such as TmrReturn, keep
        // their defaults.
        if (auto* i = dynamic_cast<TItcInputMenu*>(&item)) {
            i->stateNumber = stateNumber_;
            i->target = Chance(2) ? Str() : Int();
            i->inputFormat = Chance(2) ? 4 << 5 : 0;
            // In a plain project the field starts within 8 rows and 20 columns, but a maxLength of
            // up to 25 can still run it past the screen.
            i->inputRow = Number(0, odd_ ? 12 : 8);
            i->inputColumn = Number(0, odd_ ? 25 : 20);
            i->maxLength = Number(0, 25);
            i->screenText = Screen();
        } else if (auto* k = dynamic_cast<TItcReadKeyMenu*>(&item)) {
            k->stateNumber = stateNumber_;
            k->screenText = Screen();
        } else if (auto* s = dynamic_cast<TItcSync*>(&item)) {
            s->stateNumber = stateNumber_;
            s->source = Int();
        } else if (auto* g = dynamic_cast<TItcGetSequence*>(&item)) {
            g->target = Str();
        } else if (auto* n = dynamic_cast<TitcSecOfCentury*>(&item)) {
            n->target = Int();
        } else if (auto* f = dynamic_cast<TItcWriteToFlash*>(&item)) {
            f->tag = Number(0, 255);
            f->source1 = Str();
            f->source2 = Int();
        } else if (auto* c = dynamic_cast<TItcStrCopyOrCat*>(&item)) {
            c->target = Str();
            c->source = Chance(3) ? 0 : Str();
            c->constText = "ABCDEFGH";
            // Both bounds are drawn from 0 to 9 in plain projects too, so a copy may end before it
            // starts.
            c->constStart = Number(0, odd_ ? 300 : 9);
            c->constEnd = Number(odd_ ? -5 : 0, 9);
        } else if (auto* l = dynamic_cast<TItcStrLen*>(&item)) {
            l->target = Int();
            l->source = Str();
        } else if (auto* p = dynamic_cast<TItcStrPos*>(&item)) {
            p->target = Int();
            p->source = Str();
            p->constText = "B";
        } else if (auto* sc = dynamic_cast<TItcStrCmp*>(&item)) {
            sc->target = Str();
            sc->source = Chance(2) ? 0 : Str();
            sc->constText = "5";
        } else if (auto* pr = dynamic_cast<TItcProcess*>(&item)) {
            pr->target = Int();
            pr->source = Chance(2) ? 0 : Int();
            // Odd projects also draw operations 8 and 9, beyond the plain range of 0 to 7.
            pr->operation = Number(0, odd_ ? 9 : 7);
            pr->constValue = Number(-3, 3);
        } else if (auto* nc = dynamic_cast<TItcNumCmp*>(&item)) {
            nc->target = Int();
            nc->source = Chance(2) ? 0 : Int();
            nc->constValue = Number(-3, 9);
        } else if (auto* d = dynamic_cast<TItcGetDate*>(&item)) {
            d->target = Str();
        } else if (auto* t = dynamic_cast<TItcGetTime*>(&item)) {
            t->target = Str();
        } else if (auto* w = dynamic_cast<TItcWdt*>(&item)) {
            w->startTime = Int();
            w->increment = Int();
            w->flag = Int();
        }
    }

    // Lines of random length with variables in them, now and then past the
    // screen's 8 lines and 20 columns.
    std::string Screen()
    {
        std::string text;
        const int lines = Number(0, odd_ ? 10 : 8);
        for (int l = 0; l < lines; ++l) {
            // Breaks go only between lines, so the text never ends with one.
            if (l)
                text += "\r\n";
            const int length = Number(0, odd_ ? 26 : 20);
            for (int c = 0; c < length; ++c) {
                // A variable takes two columns, marker and letter, so one is placed only when both
                // fit in the line's length; ++c skips the second column.
                if (Chance(8) && c + 1 < length) {
                    text += '\xB2';
                    // In odd projects, a third of the markers are followed by any byte instead of
                    // a variable's letter.
                    text += char(odd_ && Chance(3) ? Number(0, 255) : 'A' + Number(kFirstString, kFirstInteger + 4));
                    ++c;
                } else {
                    text += char('a' + Number(0, 25));
                }
            }
        }
        return text;
    }

    // Every exit to an item of the machine, or left open now and then; odd
    // projects also lead to ids without an item, and beyond the table.
    void Wire(TitcItem& item, const std::vector<int>& ids)
    {
        ScriptedMessages messages;
        // In odd projects, one exit in five goes to 1..50 or -5..2000, which may be no item or lie
        // past the table. Otherwise one in twelve is left open as 0, and the rest go to a listed
        // id. ids is never empty here, because Wire runs only on items the list holds.
        auto target = [&]() -> int {
            if (odd_ && Chance(5))
                return Chance(2) ? Number(1, 50) : Number(-5, 2000);
            if (Chance(12))
                return 0;
            return ids[size_t(Number(0, int(ids.size()) - 1))];
        };
        // A ReadKey connects each bottom exit only one time in three and leaves the others open;
        // every other kind connects all its bottom exits.
        for (int i = 0; i < item.bottomExitCount; ++i)
            if (item.KindNumber() != KindReadKey || Chance(3))
                item.SetConnection(item.bottomExits[size_t(i)].label, target(), messages);
        // Right exits are connected one time in five.
        for (int i = 0; i < item.rightExitCount; ++i)
            if (Chance(5))
                item.SetConnection(item.rightExits[size_t(i)].label, target(), messages);
    }

    std::string OddLabel()
    {
        // The header fixes a label type, direction and size. The elements that follow get random
        // kinds, texts, fonts and corners from -50 to 300, many of them outside the label.
        std::string text = "#1#cnt=" + std::to_string(Number(0, 5))
                           + "\\#DegiskenCnt=0\\#EtiketTipi=Et40x20\\#EtiketYon="
                           + (Chance(2) ? "Horizontal" : "Vertical") + "\\#BarkodTipi=CODE39\\#width=76\\#height=151\\";
        static const char* const kinds[] = {"Yazi", "Alan", "Cizgi", "Barkod", "Odd"};
        const int elements = Number(0, 5);
        for (int i = 0; i < elements; ++i) {
            const std::string kind = kinds[Number(0, 4)];
            text += "#Tip=" + kind + "\\";
            if (kind == "Yazi")
                text += "#yazi=STOCK\\#font=" + std::to_string(Number(3, 5)) + "\\";
            else if (kind == "Alan" || kind == "Barkod")
                text += "#alan=str0" + std::to_string(Number(1, 5)) + "\\#font=" + std::to_string(Number(3, 5)) + "\\";
            // Every element kind gets all four corners. Only the text, field and barcode kinds
            // also get content and a font key, so "Cizgi" and "Odd" get corners alone.
            for (const char* key : {"x", "y", "x1", "y1"})
                text += std::string("#") + key + "=" + std::to_string(Number(-50, 300)) + "\\";
        }
        // "#2" closes the text whatever the elements were.
        return text + "#2";
    }

    // Drives every random choice; it is never reseeded after construction.
    std::mt19937 rng_;
    bool odd_ = false;
    int stateNumber_ = 0;
};

} // namespace qvt::test
