// Qvb31E1 [FILE]: the desktop tool. Fixes the text mode from the system locale,
// starts the conversion service inside the process unless VONS_SERVICE
// names one, and runs the main window until it closes.
#include <QApplication>
#include <QLineEdit>
#include <exception>
#include <memory>
#include <optional>

#include "app/application_title.h"
#include "app/credentials_dialog.h"
#include "app/desktop_seams.h"
#include "app/has_internet.h"
#include "app/main_window.h"
#include "app/window_arguments.h"
#include "client/soap_client.h"
#include "pipeline/run_state.h"
#include "platform/memory_tuning.h"
#include "protocol/service_address.h"
#include "server/embedded_service.h"

int main(int argc, char** argv) {
  qvb::KeepLargeBuffersInProcess();
  qvb::AnswerHelpOrVersion(argc, argv);
  QApplication app(argc, argv);
  const qvb::WindowArguments arguments =
      qvb::ParseWindowArguments(QCoreApplication::arguments());

  qvb::WindowSeams seams = qvb::DesktopSeams();
  seams.application_title =
      qvb::ApplicationTitle(QCoreApplication::applicationFilePath());

  std::optional<qvb::EmbeddedService> embedded;
  if (!qvb::ServiceNamedByEnvironment()) {
    try {
      embedded.emplace();
    } catch (const std::exception& e) {
      // The window still opens; each conversion then says that no
      // conversion server runs.
      seams.show_message(QMessageBox::Critical, seams.application_title,
                         qvb::MainWindow::ErrorBoxText(e.what()));
    }
  }

  auto prompt = std::make_shared<qvb::DialogCredentialsPrompt>(nullptr);
  seams.text_mode = qvb::SystemTextMode();
  // The address is looked up at each use, so a malformed VONS_SERVICE
  // reaches the user as the error box of the command that needed it.
  std::optional<qvb::ServiceAddress> embedded_address;
  if (embedded) embedded_address = embedded->Address();
  seams.probe_urls = [embedded_address] {
    qvb::ServiceAddress address = qvb::CurrentServiceAddress(embedded_address);
    return std::vector<std::string>{
        qvb::ProbeUrlFor(address.host, address.port), qvb::kPublicProbeUrl};
  };
  seams.new_service_client = [prompt, embedded_address] {
    return qvb::SoapClientFactory(qvb::CurrentServiceAddress(embedded_address),
                                  prompt)();
  };

  qvb::MainWindow window(std::move(seams));
  prompt->SetParent(&window);
  if (!arguments.file.isEmpty()) window.SourcePathEdit->setText(arguments.file);
  window.show();
  return app.exec();
}
