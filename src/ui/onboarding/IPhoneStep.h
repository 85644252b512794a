#pragma once
// The iPhone step: the app's link as a QR code, Copy Link and a button that hands the link on,
// and the line that says where the link with the phone stands (here: no phone can link). Built
// anew each time the step comes on screen.

#include "ui/onboarding/model/IPhoneStepModel.h"

#include <functional>
#include <QUrl>
#include <QWidget>

class AppModel;
class QAbstractButton;
class IPhoneStepState;
class PushButton;
class PanelLabel;
class QHBoxLayout;
class QRCodeView;
class QVBoxLayout;

class IPhoneStep : public QWidget {
    Q_OBJECT
public:
    using ClipboardWriter = std::function<bool(const QString&)>;
    using LinkSender = std::function<bool(const QUrl&)>;

    explicit IPhoneStep(AppModel& model, QWidget* parent = nullptr);
    ~IPhoneStep() override;

    // Reads the phone link and the setup issues afresh.
    void refresh();
    // The Copy Link action.
    void copy();

    // The system clipboard and the link sender unless a test gives others.
    void setClipboardWriter(ClipboardWriter writer) { writer_ = std::move(writer); }
    void setLinkSender(LinkSender sender) { sender_ = std::move(sender); }
    // Writes `text` to the clipboard (cleared first) and answers whether it now holds it.
    static bool writeClipboard(const QString& text);

    IPhoneStepState& state() const { return *state_; }
    const IPhoneStepModel& view() const { return view_; }
    QRCodeView* code() const { return code_; }
    PushButton* copyButton() const { return copy_; }
    PushButton* shareButton() const { return share_; }
    QWidget* linkLine() const { return line_; }
    // The fix button of an iCloud issue on the link line, when there is one.
    QAbstractButton* fixButton() const { return fixButton_; }

private:
    void rebuildLine();

    AppModel& model_;
    IPhoneStepState* state_;
    IPhoneStepModel view_;
    ClipboardWriter writer_;
    LinkSender sender_;
    QRCodeView* code_;
    PushButton* copy_;
    PushButton* share_;
    QWidget* line_;
    QHBoxLayout* lineLayout_;
    QAbstractButton* fixButton_ = nullptr;
    bool lineBuilt_ = false;
};
