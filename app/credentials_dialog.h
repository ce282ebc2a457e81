// The login dialog shown when the conversion server or a proxy asks for
// credentials. Credentials go only back to the client: never logged, never
// kept after the dialog closes.
#ifndef QVB_APP_CREDENTIALS_DIALOG_H_
#define QVB_APP_CREDENTIALS_DIALOG_H_

#include <QDialog>
#include <optional>

#include "client/soap_client.h"

class QLineEdit;
class QLabel;

namespace qvb {

class CredentialsDialog : public QDialog {
  Q_OBJECT

 public:
  // Explains who asks (server or proxy, where, the offered schemes).
  CredentialsDialog(const CredentialsRequest& request, QWidget* parent);

  // The text shown above the fields.
  QString Explanation() const;
  // What the user typed; meaningful after accept().
  Credentials Entered() const;

  // Shows the dialog modally; nullopt when the user cancels.
  static std::optional<Credentials> Ask(const CredentialsRequest& request,
                                        QWidget* parent);

 private:
  QLabel* explanation_;
  QLineEdit* user_;
  QLineEdit* password_;
};

// The window's credentials prompt for the service client.
class DialogCredentialsPrompt : public CredentialsPrompt {
 public:
  // `parent` (may be null) owns the dialog while it is shown and must
  // outlive every call.
  explicit DialogCredentialsPrompt(QWidget* parent) : parent_(parent) {}
  std::optional<Credentials> Ask(const CredentialsRequest& request) override {
    return CredentialsDialog::Ask(request, parent_);
  }
  void SetParent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_;
};

}  // namespace qvb

#endif  // QVB_APP_CREDENTIALS_DIALOG_H_
