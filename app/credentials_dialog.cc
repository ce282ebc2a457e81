/*
 * Builds a modal login dialog from a credentials request and returns what was typed. Ask
 * constructs the dialog on the stack and runs it with exec(). It reads the two fields through
 * Entered only after the user accepts, so a cancel yields nullopt and the typed text goes away
 * with the dialog.
 */
#include "app/credentials_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qvb {

CredentialsDialog::CredentialsDialog(const CredentialsRequest& request,
                                     QWidget* parent)
    : QDialog(parent) {
  // Whether a proxy or the server asks decides both the title and the first sentence of the
  // explanation.
  setWindowTitle(request.proxy ? tr("Proxy Login") : tr("Server Login"));
  setModal(true);
  QString who =
      request.proxy
          ? tr("The proxy %1").arg(QString::fromStdString(request.where))
          : tr("The conversion server %1")
                .arg(QString::fromStdString(request.where));
  QString text = tr("%1 asks for a user name and password.").arg(who);
  // The challenge is added on its own line only when the request carries one.
  if (!request.challenge.empty()) {
    text += "\n" + QString::fromStdString(request.challenge);
  }
  explanation_ = new QLabel(text, this);
  // The location and challenge come from the request and are shown literally, never interpreted as
  // rich text.
  explanation_->setTextFormat(Qt::PlainText);
  explanation_->setWordWrap(true);

  user_ = new QLineEdit(this);
  user_->setObjectName("User");
  password_ = new QLineEdit(this);
  password_->setObjectName("Password");
  password_->setEchoMode(QLineEdit::Password);

  auto* form = new QFormLayout;
  form->addRow(tr("&User name:"), user_);
  form->addRow(tr("&Password:"), password_);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation_);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

QString CredentialsDialog::Explanation() const { return explanation_->text(); }

Credentials CredentialsDialog::Entered() const {
  return {user_->text().toStdString(), password_->text().toStdString()};
}

std::optional<Credentials> CredentialsDialog::Ask(
    const CredentialsRequest& request, QWidget* parent) {
  CredentialsDialog dialog(request, parent);
  // Any result but Accepted, closing the window included, counts as a cancel.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Entered();
}

}  // namespace qvb
