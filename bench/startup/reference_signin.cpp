// The fair reference for quelm's sign-in screen: a Qt Widgets program that draws the same kind
// of picture (the same sky, stars, glow, ridges and veil, drawn by the same function) with a
// 38 px title, a subtitle, a terms line and a push button, at quelm's window size. Like the bare
// window it prints "painted" once its first paint is done, and then waits to be ended.

#include "shell/signin/LoginBackground.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

QLabel* whiteLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

class ReferenceSignIn : public QWidget {
public:
    ReferenceSignIn() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 0, 32, 56);
        layout->setSpacing(0);
        layout->addStretch(1);
        layout->addWidget(whiteLabel(QStringLiteral("quelm"), 38, QFont::DemiBold, this));
        layout->addSpacing(6);
        layout->addWidget(whiteLabel(QStringLiteral("Your AI colleague"), 15, QFont::Medium, this));
        layout->addStretch(1);
        auto* button = new QPushButton(QStringLiteral("Continue with Google"), this);
        button->setMinimumSize(280, 48);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addSpacing(16);
        layout->addWidget(whiteLabel(QStringLiteral("By continuing, you agree to quelm's Terms."), 12,
                                     QFont::Normal, this));
        button->setFocus();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        quelm::drawLoginBackground(p, QSizeF(size()));
        if (!m_reported) {
            m_reported = true;
            // On the next turn, as quelm's trace does, so both count the same loop turns.
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ReferenceSignIn window;
    window.setWindowTitle(QStringLiteral("reference"));
    window.resize(980, 700);
    window.show();
    return app.exec();
}
