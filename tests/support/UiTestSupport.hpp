#pragma once
#include "common/MessageService.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace tessivor::test {

// Records every message box the program shows and answers it.
class MessageRecorder {
public:
    explicit MessageRecorder(ui::BoxAnswer answer = ui::BoxAnswer::Ok) : answer_(answer) {
        ui::MessageService::setHandler([this](const ui::BoxRequest& r) {
            boxes.push_back(r);
            if (r.buttons == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
            return answer_;
        });
    }
    ~MessageRecorder() { ui::MessageService::clearHandler(); }
    void answerWith(ui::BoxAnswer answer) { answer_ = answer; }

    std::vector<ui::BoxRequest> boxes;

private:
    ui::BoxAnswer answer_;
};

// While it lives, runs `action` on every modal window that exec() opens, as
// soon as it is shown.
class OnModal {
public:
    explicit OnModal(std::function<void(QWidget*)> action) : action_(std::move(action)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != handled_) {
                handled_ = modal;
                ++count;
                action_(modal);
            }
            if (!QApplication::activeModalWidget()) handled_ = nullptr;
        });
        timer_.start();
    }
    int count = 0;

private:
    std::function<void(QWidget*)> action_;
    QTimer timer_;
    QWidget* handled_ = nullptr;
};

} // namespace tessivor::test
