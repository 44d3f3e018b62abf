#pragma once
// The lock and append questions of common/netlock.h as message boxes of the windowed programs:
// a program installs one with common::setLockUi() at start.
#include "common/netlock.h"

class QWidget;

namespace xq {

class WindowLockUi : public common::LockUi {
public:
    explicit WindowLockUi(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    // Lets window events run while waiting, so the program does not look frozen.
    void pause(common::LockClock::duration d) override;
    int ask(const common::LockQuestion& q) override;

private:
    QWidget* parent_;
};

}  // namespace xq
