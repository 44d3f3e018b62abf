// The grouping dialog, the sort dialog and the program's start.
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/timehelpers.h"
#include "common/username.h"
#include "common/winkit/lockui.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "targets/windows.h"

namespace xq::targets {

namespace {

// These two convert between the data's strings and Qt's, in both directions by way of UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Puts a grid into a titled box and the box into the given layout. The id is registered for the
// box, not for the grid, so callers need the returned pointer to reach the grid itself.
winui::GridView* gridIn(winui::Dialog& d, int id, const QString& title, QLayout* into, winui::GridModel* m) {
    auto* box = new QGroupBox(title, &d);
    auto* l = new QVBoxLayout(box);
    auto* v = new winui::GridView(m, box);
    v->scrollView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(v);
    d.add(id, box);
    into->addWidget(box);
    return v;
}

// The state of the grouping dialog.
struct Grouping {
    TargetsData& data;
    // Copies of what the data returned last. After a change to the groupings they are stale until
    // readHeads or readMembers fetches them again.
    std::vector<MapRecord> heads, members;
    std::vector<size_t> groups;   // indexes into the work list in the right-hand order
    bool byName = false;
    winui::GridModel *hm = nullptr, *mm = nullptr, *gm = nullptr;
    winui::GridView *hv = nullptr, *mv = nullptr, *gv = nullptr;

    // The pointer leads into heads and is dead once readHeads has replaced that vector. With no
    // current row, or one beyond the list, the result is null.
    const MapRecord* head() const {
        int r = hv->currentRow();
        return r >= 0 && size_t(r) < heads.size() ? &heads[size_t(r)] : nullptr;
    }
    // Goes through two steps, from the grid row to an index in groups and from there to the entry
    // in the work list, so the row number alone must not be used on the work list.
    const WorkGroup* group() const {
        int r = gv->currentRow();
        return r >= 0 && size_t(r) < groups.size() ? &data.workGroups()[groups[size_t(r)]] : nullptr;
    }
    void readHeads() {
        heads = data.heads();
        hm->refresh();
        hv->refresh();
    }
    void readMembers() {
        // Without a selected grouping the list is emptied, so no members of an earlier selection
        // stay on show.
        members = head() ? data.members(head()->master) : std::vector<MapRecord>{};
        mm->refresh();
        mv->refresh();
    }
    // Sorts indexes and leaves the work list itself in its order. The index list is refilled each
    // time, so it also fits again after the work list has changed. Names are compared in upper
    // case; equal ones keep their work list order.
    void sortGroups() {
        groups.clear();
        for (size_t i = 0; i < data.workGroups().size(); ++i) groups.push_back(i);
        auto& w = data.workGroups();
        std::stable_sort(groups.begin(), groups.end(), [&](size_t a, size_t b) {
            return byName ? upper(w[a].name) < upper(w[b].name) : w[a].artgrp < w[b].artgrp;
        });
        gm->refresh();
        gv->refresh();
    }
};

}  // namespace

// Builds the grouping dialog without running it; the caller takes over the pointer. Selecting a
// grouping on the left loads its members, the grid on the right offers the product groups, and the
// buttons change the data first and then reread the lists concerned.
winui::Dialog* MainWindow::makeGrouping() {
    auto* d = new winui::Dialog(QStringLiteral(" Gruppierung von Artikelgruppen"), this);
    auto* st = new Grouping{data_, {}, {}, {}};
    // The handlers below keep the bare st pointer, so the state has to live as long as the dialog
    // and is deleted with it.
    QObject::connect(d, &QObject::destroyed, [st] { delete st; });
    auto* row = new QHBoxLayout;
    st->hm = new winui::GridModel(d);
    st->hm->setRowCount([st] { return int(st->heads.size()); });
    st->hm->addColumn(winui::gridColumn("Gruppe", 50, [st](int r) { return q(st->heads[size_t(r)].master); }));
    st->hm->addColumn(winui::gridColumn("Name", 150, [st](int r) { return q(st->heads[size_t(r)].descr); }));
    st->hv = gridIn(*d, groupids::kHeads, QStringLiteral(" Gruppierungen "), row, st->hm);

    auto* arrows = new QVBoxLayout;
    st->mm = new winui::GridModel(d);
    st->mm->setRowCount([st] { return int(st->members.size()); });
    st->mm->addColumn(winui::gridColumn("Art.Grp.", 60, [st](int r) { return q(st->members[size_t(r)].artgrp); }));
    st->mm->addColumn(winui::gridColumn("Name", 130, [st, this](int r) { return q(data_.CGETAGNAME(st->members[size_t(r)].artgrp)); }));
    st->mv = gridIn(*d, groupids::kMembers, QStringLiteral(" Produkte in der Gruppe  "), row, st->mm);
    arrows->addStretch();
    auto* add = d->addButton(groupids::kAdd, QStringLiteral("<<"));
    add->setToolTip(QString::fromUtf8("Die rechts ausgewählte Artikelgruppe der Gruppe hinzufügen"));
    auto* rem = d->addButton(groupids::kRemove, QStringLiteral(">>"));
    rem->setToolTip(QStringLiteral("Die ausgewählte Artikelgruppe aus der Gruppierung entfernen"));
    arrows->addWidget(add);
    arrows->addWidget(rem);
    arrows->addStretch();
    // Added after the two left grids and before the right-hand layout, which places the arrows
    // between the members and the product groups.
    row->addLayout(arrows);

    st->gm = new winui::GridModel(d);
    st->gm->setRowCount([st] { return int(st->groups.size()); });
    // Groups with mpfl set are drawn grey and carry the mark in the first column; they cannot be
    // added. The flag is read when a row is drawn, so a refresh is enough to show a change.
    auto grey = [st](int r) -> std::optional<QColor> {
        if (st->data.workGroups()[st->groups[size_t(r)]].mpfl) return QColor(Qt::gray);
        return std::nullopt;
    };
    auto c1 = winui::gridColumn("Art.Grp.", 60, [st](int r) {
        const WorkGroup& g = st->data.workGroups()[st->groups[size_t(r)]];
        return q(g.artgrp) + (g.mpfl ? QStringLiteral(" \u25a3") : QString());
    });
    c1.foreground = grey;
    auto c2 = winui::gridColumn("Name", 130, [st](int r) { return q(st->data.workGroups()[st->groups[size_t(r)]].name); });
    c2.foreground = grey;
    st->gm->addColumn(c1);
    st->gm->addColumn(c2);
    auto* right = new QVBoxLayout;
    st->gv = gridIn(*d, groupids::kGroups, QString::fromUtf8(" mögliche Produktgruppen "), right, st->gm);
    auto* search = d->addLabel(groupids::kSearch, {});
    search->setStyleSheet("color: rgb(0,70,213)");
    right->addWidget(search);
    row->addLayout(right);
    st->gv->setSearchColumn(0);
    // Finds the first row whose key is not less than the typed text, which works only because
    // groups is sorted by the same key that byName chooses here. With 100, 120 and 200 in the
    // list, "12" leads to the row of 120.
    st->gv->setSeek([st](const QString& prefix) {
        const QString p = prefix.toUpper();
        for (size_t i = 0; i < st->groups.size(); ++i) {
            const WorkGroup& g = st->data.workGroups()[st->groups[i]];
            if (q(st->byName ? upper(g.name) : g.artgrp) >= p) return int(i);   // soft seek
        }
        // Nothing is greater or equal: the last row is taken, as for "3" in the list 100, 120,
        // 200. An empty list gives -1.
        return int(st->groups.size()) - 1;
    });
    QObject::connect(st->gv->scrollView()->horizontalHeader(), &QHeaderView::sectionClicked, d, [st](int col) {
        st->byName = col == 1;
        // The typed text belonged to the old sort key, so it is dropped before the list is sorted
        // by the other one.
        st->gv->clearSearch();
        st->sortGroups();
    });

    auto* l = new QVBoxLayout(d);
    l->addLayout(row, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(d->addButton(groupids::kNew, QStringLiteral("&Neu")));
    bottom->addWidget(d->addButton(groupids::kDelete, QString::fromUtf8("&löschen")));
    bottom->addStretch();
    bottom->addWidget(d->addButton(groupids::kClose, QString::fromUtf8("Schließen")));
    l->addLayout(bottom);
    d->resize(820, 480);

    // Adding needs a selected grouping and a product group without mpfl. The search text is copied
    // to the label here as well, so it is brought up to date whenever the row on the right
    // changes.
    auto enableAdd = [st, d] {
        const WorkGroup* g = st->group();
        d->setEnabled(groupids::kAdd, st->head() && g && !g->mpfl);
        d->setText(groupids::kSearch, st->gv->searchText());
    };
    // The members depend on the selected grouping, so each change of row on the left reads them
    // again.
    QObject::connect(st->hv, &winui::GridView::currentRowChanged, d, [st, enableAdd] {
        st->readMembers();
        enableAdd();
    });
    QObject::connect(st->gv, &winui::GridView::currentRowChanged, d, enableAdd);
    d->onClick(groupids::kNew, [this, st, d] {
        const std::string newName = NEW_GRP(d);
        // NEW_GRP gives an empty name only when its dialog was not confirmed, so nothing is
        // reported.
        if (newName.empty()) return;
        std::string why;
        std::string master = data_.MAKENEWGRP(newName, &why);
        // An empty key means that no grouping was made; a message appears only if MAKENEWGRP gave
        // a reason.
        if (master.empty()) {
            if (!why.empty()) winui::msgStop(winui::messageText(why), QStringLiteral(" Bitte beachten"), d);
            return;
        }
        winui::msgInfo(winui::messageText("Die Gruppierung\r\n" + master + " - " + newName + "\r\nwurde erstellt."),
                       QStringLiteral(" INFO"), d);
        st->readHeads();
    });
    d->onClick(groupids::kDelete, [this, st, d] {
        const MapRecord* h = st->head();
        if (!h) return;
        if (!winui::msgYesNo(winui::messageText("Delete group \r\n" + h->master + " - " + h->descr + "?"),
                             QStringLiteral(" Please, confirm"), false, d))
            return;
        data_.DELETEGRP(*h);
        // From here on h must not be used: it points into the list that readHeads replaces. The
        // members and the right-hand list follow, as both may have depended on the deleted
        // grouping.
        st->readHeads();
        st->readMembers();
        st->sortGroups();
    });
    d->onClick(groupids::kAdd, [this, st, enableAdd] {
        const MapRecord* h = st->head();
        const WorkGroup* g = st->group();
        // The same conditions as in enableAdd, tested again because both pointers can be null and
        // are used right after.
        if (!h || !g || g->mpfl) return;
        data_.GRP2GRP(g->artgrp, *h);
        st->readMembers();
        st->gm->refresh();
        st->gv->refresh();
        // Called by hand because the selected row has not moved and so no row change would trigger
        // it, while the flag of the selected group may be different now.
        enableAdd();
    });
    d->onClick(groupids::kRemove, [this, st, d, enableAdd] {
        int r = st->mv->currentRow();
        const MapRecord* h = st->head();
        if (!h || r < 0 || size_t(r) >= st->members.size()) return;
        // A copy, not a reference: the record is needed for the question and the deletion,
        // independent of the members list that is read again afterwards.
        const MapRecord m = st->members[size_t(r)];
        if (!winui::msgYesNo(winui::messageText("Remove products of \r\n" + m.artgrp + " - " + data_.CGETAGNAME(m.artgrp) +
                                                "\r\nfrom group " + h->master + " - " + h->descr + "?"),
                             QStringLiteral(" Please, confirm"), false, d))
            return;
        data_.DELGRPFROMGRP(m);
        st->readMembers();
        st->gm->refresh();
        st->gv->refresh();
        enableAdd();
    });
    d->onClick(groupids::kClose, [d] { d->end(groupids::kClose); });
    // The handlers are connected before the lists are filled, so selecting the first rows can
    // already trigger them. The direct calls of readMembers and enableAdd set the starting state
    // for empty lists too, where no row gets selected.
    st->readHeads();
    st->sortGroups();
    if (!st->heads.empty()) st->hv->setCurrentRow(0);
    st->readMembers();
    if (!st->groups.empty()) st->gv->setCurrentRow(0);
    enableAdd();
    return d;
}

// Asks for the name of a new grouping, at most 20 characters. Since the button refuses a blank
// name, an empty result means that the dialog was left without creating one.
std::string MainWindow::NEW_GRP(QWidget* parent) {
    winui::Dialog n(QStringLiteral(" neue Gruppierung erstellen"), parent);
    auto* nl = new QVBoxLayout(&n);
    nl->addWidget(new QLabel(QStringLiteral("Name"), &n));
    auto* name = n.addEdit(10);
    name->setMaxLength(20);
    nl->addWidget(name);
    auto* br = new QHBoxLayout;
    auto* make = n.addButton(winui::kIdOk, QStringLiteral("Erstellen"), {}, true);
    make->setToolTip(QStringLiteral("Gruppierung vornehmen"));
    auto* cancel = n.addButton(winui::kIdCancel, QStringLiteral("Abbrechen"));
    cancel->setToolTip(QStringLiteral("Diesen Dialog verlassen"));
    br->addWidget(make);
    br->addWidget(cancel);
    nl->addLayout(br);
    // Capturing by reference works here because the dialog and its field are locals that outlive
    // exec(). Only a name with something other than spaces ends the dialog; it is returned as
    // typed, with any outer spaces.
    n.onClick(winui::kIdOk, [&] {
        if (name->text().trimmed().isEmpty()) {
            winui::msgOk(QStringLiteral("Das Feld 'Name' muss ausgefüllt werden."), QStringLiteral(" Bitte beachten"), &n);
            name->setFocus();
            return;
        }
        n.end(winui::kIdOk);
    });
    if (n.exec() != winui::kIdOk) return {};
    return s(name->text());
}

void MainWindow::GRPGROUPING() {
    // The dialog also has the main window as its parent; deleting it here takes it out of the
    // parent's children, so it is not deleted twice.
    std::unique_ptr<winui::Dialog> d(makeGrouping());
    d->exec();
    // Runs after each use of the dialog, whichever way it was closed.
    data_.writeMemberSorts();
}

// Builds the sort dialog on the caller's list, which the lambdas use by reference: it must outlive
// the dialog. The move buttons change this list only; the order reaches the data when it is saved.
winui::Dialog* MainWindow::makeSorting(std::vector<SortEntry>& list) {
    auto* d = new winui::Dialog(QStringLiteral(" Sortierung der Artikelgruppen"), this);
    auto* m = new winui::GridModel(d);
    m->setRowCount([&list] { return int(list.size()); });
    m->addColumn(winui::gridColumn("Art.Grp.", 70, [&list](int r) {
        const SortEntry& e = list[size_t(r)];
        return q(e.group) + (e.master.empty() ? QString() : QStringLiteral(" \u25a3"));
    }));
    m->addColumn(winui::gridColumn("Name", 180, [&list](int r) { return q(list[size_t(r)].name); }));
    m->addColumn(winui::gridColumn("Sort.Nr. ", 60, [&list](int r) { return QString::number(list[size_t(r)].sort); }));
    auto* l = new QHBoxLayout(d);
    auto* v = new winui::GridView(m, d);
    v->scrollView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->add(sortids::kGrid, v);
    l->addWidget(v, 1);
    auto* side = new QVBoxLayout;
    auto* box = new QGroupBox(QStringLiteral(" verschieben "), d);
    auto* bl = new QVBoxLayout(box);
    // dir is passed on to SHIFTENTRY as it stands: 0 for the top, 1 up, 2 down, 3 for the bottom.
    // The numbers must stay in step with that function.
    const struct {
        int id;
        const char* text;
        const char* tip;
        int dir;
    } moves[] = {{sortids::kTop, "zum Anfang", "Ganz nach oben schieben", 0},
                 {sortids::kUp, "nach oben", "Nach oben schieben", 1},
                 {sortids::kDown, "nach unten", "Nach unten schieben", 2},
                 {sortids::kBottom, "ans Ende", "Ganz nach unten schieben", 3}};
    for (const auto& mv : moves) {
        auto* b = d->addButton(mv.id, QString::fromUtf8(mv.text));
        b->setToolTip(QString::fromUtf8(mv.tip));
        bl->addWidget(b);
        // Copied out of the table because the table is gone when this method returns, long before
        // a click.
        const int dir = mv.dir;
        d->onClick(mv.id, [&list, v, m, dir] {
            // SHIFTENTRY returns the entry's new row. It is selected after the refresh, so the
            // selection stays with the moved entry and further clicks carry it on.
            int to = SHIFTENTRY(dir, list, v->currentRow());
            m->refresh();
            v->refresh();
            v->setCurrentRow(to);
        });
    }
    side->addWidget(box);
    side->addStretch();
    auto* save = d->addButton(sortids::kSave, QStringLiteral("Speichern"));
    save->setToolTip(QStringLiteral("Sortierung wie abgebildet festschreiben"));
    auto* close = d->addButton(sortids::kClose, QString::fromUtf8("Schließen"));
    close->setToolTip(QString::fromUtf8("zurück"));
    side->addWidget(save);
    side->addWidget(close);
    l->addLayout(side);
    d->onClick(sortids::kSave, [this, &list, d] {
        if (!winui::msgYesNo(winui::messageText(std::string_view("Soll die Sortierreihenfolge wie\r\nabgebildet festgeschrieben werden?")),
                             QString::fromUtf8(" Bitte bestätigen"), true, d))
            return;
        // Writes the list in its present order; closing the dialog without this leaves the stored
        // order as it was.
        data_.WRITE2DB(list);
        winui::msgInfo(QStringLiteral("Die Sortierreihenfolge wurde gespeichert."), QStringLiteral(" INFO"), d);
    });
    d->onClick(sortids::kClose, [d] { d->end(sortids::kClose); });
    d->resize(460, 480);
    v->refresh();
    if (!list.empty()) v->setCurrentRow(0);
    return d;
}

void MainWindow::GRPSORT() {
    // Declared before the dialog and so destroyed after it, as the dialog's lambdas refer to it.
    // Moves that were not saved vanish with it.
    std::vector<SortEntry> list = data_.AGETARTGRPS();
    std::unique_ptr<winui::Dialog> d(makeSorting(list));
    d->exec();
}

void DLG_MAIN(TargetsData& data, WindowLockUi& lockUi) {
    MainWindow w(data);
    // The lock display was registered before any window existed; from here on it has the main
    // window as its parent.
    lockUi.setParent(&w);
    w.exec();
}

// Runs the program from the argument to the main window. The result is 1 for a missing or unusable
// argument, a failed LDBSTART or an unknown customer, otherwise 0.
int runTargets(int argc, char** argv) {
    // Taken first, so that the time in the log covers the whole start up to the finished figures,
    // but not the work in the main window.
    const std::string start = common::timeOfDay();
    const QString refusal = QString::fromUtf8("Programmaufruf nur mit einer gültigen Kunden-Nr. plus Kunden-Name");
    // The argument is looked at only if there is one; a missing and an unreadable one end in the
    // same refusal.
    std::optional<Customer> c = argc > 1 ? parseArgument(argv[1]) : std::nullopt;
    if (!c) {
        winui::msgStop(refusal, QStringLiteral(" targets"));
        return 1;
    }
    const common::UserName user = common::readUserName();
    WindowLockUi lockUi;
    // Registered before the data is opened, so the lock display is already there for LDBSTART.
    common::setLockUi(&lockUi);
    int rc = 0;
    {
        // The inner block makes data end before the lock display is unregistered below, so the
        // display is still available while data is being destroyed.
        TargetsData data(std::filesystem::current_path(), *c);
        if (!data.LDBSTART()) {
            winui::msgStop(winui::messageText(data.error()), QStringLiteral(" targets"));
            rc = 1;
        } else if (!data.customerExists()) {
            winui::msgStop(refusal, QStringLiteral(" targets"));
            rc = 1;
        } else {
            data.GETKURSE();
            BuildTimes times;
            {
                // The wait window has a block of its own, so it is gone before the main window
                // opens.
                winui::WaitWindow wait(QStringLiteral("please wait ..."));
                data.KDARTGRPUMS(&times);
            }
            // Must follow KDARTGRPUMS, which is handed the address of times to record into.
            data.writeTimingLog(times, common::CTIME_DIFF(common::timeOfDay(), start), user.whole);
            DLG_MAIN(data, lockUi);
        }
    }
    // lockUi is a local of this function; without this the registered pointer would outlive it.
    common::setLockUi(nullptr);
    return rc;
}

}  // namespace xq::targets
