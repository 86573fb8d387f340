/*
 * Builds the input row from an attach button, an auto-growing text field, and send and stop
 * buttons. The field and ChatSession's draft mirror each other, and the draft alone decides
 * whether send is enabled. The send button fades between a dim and an accent look as the draft
 * becomes sendable. While an answer streams, stop replaces send. Attaching runs a file dialog,
 * then a coroutine that reads the file and either appends it to the draft as a block or shows a
 * warning box.
 */
#include "chat/Composer.h"

#include "chat/AttachmentInliner.h"
#include "session/ChatSession.h"
#include "core/Tasks.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/Motion.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"
#include "service/SettingsFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QVariantAnimation>

namespace quelm {

namespace {

// The base fade length, passed through Motion::duration; a result of zero or less makes the look
// change at once.
constexpr int kCanSendFadeMs = 150;
const auto kAttachFolderKey = QStringLiteral("attachFileFolder");

// Linear interpolation of every channel, alpha included: t = 0 gives a and t = 1 gives b, so
// halfway between red 0.0 and 1.0 gives 0.5.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Separator_Space also covers no-break and other Unicode spaces. Line feeds are neither, so
// canSend treats them as content.
bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The composer is held through a QPointer because the read is awaited. If the composer is
// destroyed meanwhile, the result is dropped. Otherwise attachmentHandled is emitted after either
// outcome.
QCoro::Task<void> importFileTask(QPointer<Composer> composer, QString path) {
    const AttachmentInliner::Result result = co_await AttachmentInliner::read(path);
    if (!composer) {
        co_return;
    }
    if (result.ok()) {
        composer->inlineAttachment(result.fileName, result.text);
    } else {
        composer->setAttachmentError(result.error);
    }
    emit composer->attachmentHandled();
}

} // namespace

Composer::Composer(ChatSession& chat, QWidget* parent)
    : QWidget(parent)
    , m_chat(chat) {
    setObjectName(QStringLiteral("composer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_attach = new SymbolButton(QStringLiteral("plus"), 14, 30, this);
    m_attach->setObjectName(QStringLiteral("attachButton"));
    m_attach->setSymbolColor(Style::primary(0.7));
    m_attach->setCircle(Style::primary(0.06), Style::primary(0.07));
    m_attach->setToolTip(tr("Attach file"));
    m_attach->setAccessibleName(tr("Attach file"));
    connect(m_attach, &QAbstractButton::clicked, this, &Composer::openFilePicker);
    row->addWidget(m_attach, 0, Qt::AlignBottom);

    m_input = new AutoGrowTextEdit(1, 8, this);
    m_input->setObjectName(QStringLiteral("composerInput"));
    m_input->setFont(Style::font(14));
    m_input->setTextInsets(6, 6);
    m_input->setPlaceholderText(tr("Message quelm…", "Input placeholder"));
    m_input->setAccessibleName(tr("Message input"));
    // Tab moves focus instead of inserting a tab character.
    m_input->setTabChangesFocus(true);
    // The filter is where Enter is turned into a send.
    m_input->installEventFilter(this);
    m_input->setPlainTextIfChanged(m_chat.inputDraft());
    row->addWidget(m_input, 1, Qt::AlignBottom);

    m_send = new SymbolButton(QStringLiteral("arrow.up"), 14, 30, this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setAccessibleName(tr("Send"));
    m_send->setToolTip(tr("Send (Enter)"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_chat.startSend(); });
    row->addWidget(m_send, 0, Qt::AlignBottom);

    m_stop = new SymbolButton(QStringLiteral("stop.fill"), 13, 30, this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setSymbolColor(Qt::white);
    m_stop->setCircle(Style::accentColor());
    m_stop->setAccessibleName(tr("Stop"));
    m_stop->setToolTip(tr("Stop generating (Esc)"));
    connect(m_stop, &QAbstractButton::clicked, this, &Composer::stop);
    row->addWidget(m_stop, 0, Qt::AlignBottom);

    m_sendFade = new QVariantAnimation(this);
    m_sendFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_sendFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applySendLook(v.toReal()); });

    // The field and the draft are one value: each follows the other.
    connect(m_input, &QTextEdit::textChanged, this,
            [this] { m_chat.setInputDraft(m_input->toPlainText()); });
    // The draft can also change from elsewhere, such as an appended attachment, so the field and
    // the buttons catch up here.
    connect(&m_chat, &ChatSession::inputDraftChanged, this, [this] {
        m_input->setPlainTextIfChanged(m_chat.inputDraft());
        updateButtons();
    });
    connect(&m_chat, &ChatSession::isStreamingChanged, this, [this] { updateButtons(); });
    // The first look is applied directly, with no fade.
    m_sendLook = canSend(m_chat.inputDraft()) ? 1.0 : 0.0;
    applySendLook(m_sendLook);
    updateButtons();
}

// Trims spaces and tabs from both ends and checks whether anything is left. For " \t a ", start
// stops at 3 and end at 4, so it is sendable. For "  ", both meet at 2, and an empty draft gives 0
// and 0; neither is sendable.
bool Composer::canSend(const QString& draft) {
    qsizetype start = 0;
    qsizetype end = draft.size();
    while (start < end && isSpaceOrTab(draft.at(start))) {
        ++start;
    }
    while (end > start && isSpaceOrTab(draft.at(end - 1))) {
        --end;
    }
    return end > start;
}

// Send is enabled from the draft alone; streaming only decides which of the two buttons shows.
void Composer::updateButtons() {
    const bool streaming = m_chat.isStreaming();
    m_send->setVisible(!streaming);
    m_stop->setVisible(streaming);
    const bool enabled = canSend(m_chat.inputDraft());
    m_send->setEnabled(enabled);
    const qreal target = enabled ? 1.0 : 0.0;
    // The +1 is needed because qFuzzyCompare never matches against zero. It returns early only
    // when the look already equals the target and no fade is running. Otherwise the fade restarts
    // from the current look, so a reversal mid-fade continues from where it is.
    if (qFuzzyCompare(m_sendLook + 1, target + 1) && m_sendFade->state() != QAbstractAnimation::Running) {
        return;
    }
    m_sendFade->stop();
    const int duration = Motion::duration(kCanSendFadeMs);
    if (duration <= 0) {
        applySendLook(target);
        return;
    }
    m_sendFade->setDuration(duration);
    m_sendFade->setStartValue(m_sendLook);
    m_sendFade->setEndValue(target);
    m_sendFade->start();
}

// enabledness runs from 0 (dim) to 1 (accent). The disabled symbol colour is set as well, so a
// disabled button still follows the fade.
void Composer::applySendLook(qreal enabledness) {
    m_sendLook = enabledness;
    QColor dimCircle = Style::secondary();
    dimCircle.setAlphaF(dimCircle.alphaF() * 0.35);
    QColor dimSymbol(Qt::white);
    dimSymbol.setAlphaF(0.6);
    m_send->setCircle(mix(dimCircle, Style::accentColor(), enabledness));
    m_send->setSymbolColor(mix(dimSymbol, QColor(Qt::white), enabledness));
    m_send->setDisabledSymbolColor(mix(dimSymbol, QColor(Qt::white), enabledness));
}

void Composer::stop() {
    m_chat.stopAnswer();
}

void Composer::focusInput() {
    m_input->setFocus(Qt::OtherFocusReason);
}

void Composer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusInput();
}

bool Composer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers().testFlag(Qt::ShiftModifier)) {
                // A plain line feed, not the soft line break the field would insert.
                m_input->textCursor().insertText(QStringLiteral("\n"));
                m_input->ensureCursorVisible();
                return true;
            }
            // Sends whatever the state accepts; an empty draft or a running answer is ignored there.
            m_chat.startSend();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Composer::openFilePicker() {
    // Keeps a second dialog from opening while one is up; the flag clears when the dialog
    // finishes.
    if (m_showFilePicker) {
        return;
    }
    m_showFilePicker = true;
    auto* dialog = new QFileDialog(window(), tr("Attach file"));
    dialog->setObjectName(QStringLiteral("attachFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {tr("All files (*)"),
         tr("Text files (*.txt *.md *.markdown *.json *.yaml *.yml *.csv *.tsv *.log *.xml "
            "*.html *.css *.js *.ts *.py *.rb *.go *.rs *.c *.h *.cpp *.hpp *.java *.kt "
            "*.swift *.sh *.sql *.toml *.ini)")});
    // The dialog deletes itself once closed, and open() returns without waiting for a choice.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The folder of the last attached file, where the next one most likely is; the process's
    // working directory means nothing to someone who started the app from a menu.
    QSettings settings = SettingsFile::open();
    const QString lastFolder = settings.value(kAttachFolderKey).toString();
    // Falls back to the home folder when no folder was stored or the stored one is no longer a
    // directory.
    dialog->setDirectory(!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder
                                                                                : QDir::homePath());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // The folder is remembered before the import starts, whether or not the read then
        // succeeds.
        SettingsFile::open().setValue(kAttachFolderKey, QFileInfo(path).absolutePath());
        importFile(path);
    });
    connect(dialog, &QDialog::finished, this, [this] { m_showFilePicker = false; });
    dialog->open();
}

void Composer::importFile(const QString& path) {
    // The returned task is not kept; the coroutine carries on alone and checks the composer when
    // it resumes.
    importFileTask(QPointer<Composer>(this), path);
}

void Composer::inlineAttachment(const QString& fileName, const QString& text) {
    // The block goes at the end of the draft, not at the cursor; the field picks it up through
    // inputDraftChanged.
    m_chat.setInputDraft(m_chat.inputDraft() + AttachmentInliner::block(fileName, text));
    focusInput();
}

// An empty optional closes any open alert. A message reuses an alert that is already open and just
// replaces its text.
void Composer::setAttachmentError(std::optional<QString> message) {
    m_attachmentError = std::move(message);
    if (!m_attachmentError) {
        if (m_alert) {
            m_alert->close();
        }
        return;
    }
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, tr("Couldn't attach file"), QString(),
                                  QMessageBox::NoButton, window());
        m_alert->setObjectName(QStringLiteral("attachmentAlert"));
        // Plain text, so an error message is never read as markup.
        m_alert->setTextFormat(Qt::PlainText);
        m_alert->addButton(tr("OK"), QMessageBox::RejectRole);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        // The box deletes itself on close, so the pointer and the stored error are cleared here to
        // keep them from outliving it.
        connect(m_alert, &QDialog::finished, this, [this] {
            m_attachmentError.reset();
            m_alert = nullptr;
        });
    }
    m_alert->setText(*m_attachmentError);
    m_alert->open();
}

} // namespace quelm
