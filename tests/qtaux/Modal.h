// Answering modal windows from a test, as an operator would: the answer
// runs once a window of the kind wanted is the active modal one (a dialog
// opened by the code under test, or a box that dialog opens in turn).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

template <class Window = QWidget>
void whenModal(std::type_identity_t<std::function<void(Window*)>> answer) {
    QTimer::singleShot(0, [answer] {
        auto* modal = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!modal) {
            whenModal<Window>(answer);
            return;
        }
        answer(modal);
    });
}
