// The two roads to a diagram agree: every source converted with the engine
// in this process and with the SOAP client against the real conversion
// server on a loopback port gives the same bytes, in both text modes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/soap_body_converter.h"
#include "client/soap_client.h"
#include "pipeline/engine_body_converter.h"
#include "pipeline/text_conversion.h"
#include "platform/byte_stream.h"
#include "server/embedded_service.h"
#include "tests/pipeline/body_generator.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sources of a few functions whose bodies the property test's generator
// fills with text whose bytes equal box codes, UTF-8 or GBK.
std::vector<std::string> GeneratedSources() {
  std::vector<std::string> sources;
  const std::vector<std::string> pools[] = {Utf8Pool(), GbkPool()};
  for (const std::vector<std::string>& pool : pools) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      BodyGenerator generator(seed, pool);
      std::string source = "/* generated */\n";
      for (int f = 0; f < 4; ++f) {
        source += "int f" + std::to_string(f) + "(void) {" + generator.Body();
      }
      sources.push_back(std::move(source));
    }
  }
  return sources;
}

std::string Convert(const std::string& source, TextMode mode,
                    BodyConverter& converter) {
  TextConversionOptions options;
  options.text_mode = mode;
  std::string written;
  const std::unique_ptr<ByteSink> sink = MemorySink(&written);
  ConvertText(source, options, converter, *sink, nullptr);
  return written;
}

TEST(ConverterAgreementTest, EngineAndServiceWriteTheSameBytes) {
  for (const char* name : {"http_proxy", "ALL_PROXY", "all_proxy"}) {
    unsetenv(name);
  }
  EmbeddedService service;
  SoapBodyConverter soap(SoapClientFactory(service.Address()));
  EngineBodyConverter engine;

  std::vector<std::pair<std::string, std::string>> sources;
  for (const auto& entry : fs::directory_iterator(QVB_EXAMPLES_DIR)) {
    sources.emplace_back(entry.path().filename().string(),
                         ReadFile(entry.path()));
  }
  ASSERT_GE(sources.size(), 4u);
  int seed = 0;
  for (std::string& source : GeneratedSources()) {
    sources.emplace_back("generated " + std::to_string(++seed),
                         std::move(source));
  }
  for (const auto& [name, source] : sources) {
    for (TextMode mode : {TextMode::Utf8Mode, TextMode::GbMode}) {
      const std::string by_engine = Convert(source, mode, engine);
      ASSERT_EQ(by_engine, Convert(source, mode, soap))
          << name << (mode == TextMode::GbMode ? " in GbMode" : " in Utf8Mode");
      // A diagram was drawn, not only text copied.
      EXPECT_NE(by_engine.find(mode == TextMode::GbMode ? "\xA9\xB0"
                                                        : "\xE2\x94\x8C"),
                std::string::npos)
          << name;
    }
  }
}

}  // namespace
}  // namespace qvb
