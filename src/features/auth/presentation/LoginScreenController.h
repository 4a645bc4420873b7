#pragma once

#include "EntryController.h"

#include "features/auth/data/KdsEmployeeDto.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;

// The PIN sign-in screen: four digits from the keypad or the keyboard, the
// fourth sends them; a PIN shared by several cooks turns the screen into a
// picker of the kitchen staff.
class LoginScreenController : public EntryController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pinLength READ pinLength NOTIFY stateChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(bool verifying READ verifying NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool pickerMode READ pickerMode NOTIFY stateChanged)
    Q_PROPERTY(QVariantList candidates READ candidateItems NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    Q_PROPERTY(bool keyboardActive READ keyboardActive WRITE setKeyboardActive NOTIFY keyboardActiveChanged)
public:
    static constexpr int kPinLength = 4;

    explicit LoginScreenController(QObject *parent = nullptr);
    ~LoginScreenController() override;

    int pinLength() const { return int(m_pin.size()); }
    int maxLength() const { return kPinLength; }
    QString pin() const { return m_pin; }
    bool verifying() const { return m_verifying; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_verifying || m_loading; }
    bool pickerMode() const { return m_candidates.has_value(); }
    std::optional<QList<KdsEmployeeDto>> candidates() const { return m_candidates; }
    // Each candidate as {id, name, initial}.
    QVariantList candidateItems() const;
    QString message() const { return m_message ? m_message->display() : QString(); }
    bool hasMessage() const { return m_message.has_value(); }
    std::optional<EntryMessage> messageValue() const { return m_message; }
    bool keyboardActive() const { return m_keyboardActive; }
    void setKeyboardActive(bool active);

    Q_INVOKABLE void addDigit(const QString &digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void pickCandidate(int index);
    // After the cook confirmed: forget the server and go back to setup.
    Q_INVOKABLE void changeServer();
    // The hardware keyboard: key-down and repeats. Returns whether it was handled.
    bool handleKey(int key, const QString &text);

    // The initial shown for a name: its first non-blank character, upper-cased; "?" when empty.
    static QString initialOf(const QString &name);

Q_SIGNALS:
    void stateChanged();
    void messageChanged();
    void keyboardActiveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMessage(std::optional<EntryMessage> message);
    void verify(const std::optional<QString> &employeeId);
    void loadCandidates();

    QString m_pin;
    std::optional<EntryMessage> m_message;
    bool m_verifying = false;
    std::optional<QList<KdsEmployeeDto>> m_candidates;
    bool m_loading = false;
    bool m_keyboardActive = false;
};
