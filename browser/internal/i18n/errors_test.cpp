// Error values: translated when read, wrapping and Is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal/i18n/i18n.h"
#include "internal/i18n/testing.h"

namespace i18n {
namespace {

// Two small languages, so the tests do not hang on the built-in wording.
const EmbeddedFile kFiles[] = {
    {"en.json", R"({"vtr": {"lang_order": "1", "invalid_address": "invalid address",
                  "err_unexpected_status": "unexpected status: %d",
                  "log_config_read_failed": "failed to read %q: %v",
                  "err_restart_failed": "failed to restart the application: %v",
                  "no_addresses_found": "no addresses found for %s",
                  "err_incomplete_read": "download interrupted: %v"}})"},
    {"de.json", R"({"vtr": {"lang_order": "2", "invalid_address": "ungültige Adresse",
                  "err_unexpected_status": "unerwarteter Status: %d"}})"},
};

// Reloads the two languages before each test. The tests rely on starting in English, and those
// that call SetLanguage("de") do so only after checking the English text.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    testing::Reset(kFiles);
  }
};

TEST_F(ErrorsTest, KeyErrorFollowsTheLanguageWhenRead) {
  const Error err = KeyError("invalid_address");
  EXPECT_EQ(Message(err), "invalid address");
  SetLanguage("de");
  EXPECT_EQ(Message(err), "ungültige Adresse");
  // A key found in neither language is shown as the message itself.
  EXPECT_EQ(Message(KeyError("no_such_key")), "no_such_key");
}

TEST_F(ErrorsTest, ErrorfWrapsTheFirstErrorArgument) {
  const Error first = NewError("first cause");
  const Error second = NewError("second cause");
  const Error err = Errorf("log_config_read_failed", "Settings.json", first, second);
  // The format has two verbs for three arguments: %q takes the file name, %v the first error, and
  // the second error is left over for the EXTRA marker.
  EXPECT_EQ(Message(err), "failed to read \"Settings.json\": first cause%!(EXTRA error=second cause)");
  EXPECT_TRUE(Is(err, first));
  // Only the first error argument becomes the cause; the second appears in the text but is not
  // part of the chain.
  EXPECT_FALSE(Is(err, second));
  EXPECT_EQ(err->Unwrap(), first);

  // Wrapping goes through every level.
  const Error outer = Errorf("err_restart_failed", err);
  // Two steps are needed here: outer unwraps to err, and err unwraps to first.
  EXPECT_TRUE(Is(outer, first));
  EXPECT_TRUE(Is(outer, err));
  EXPECT_EQ(Message(outer), "failed to restart the application: " + Message(err));
}

TEST_F(ErrorsTest, ErrorfWithoutErrorArgumentWrapsNothing) {
  const Error err = Errorf("no_addresses_found", "example.org");
  EXPECT_EQ(Message(err), "no addresses found for example.org");
  EXPECT_EQ(err->Unwrap(), nullptr);
  // The text is identical, but the target is a separate object, so it does not match.
  EXPECT_FALSE(Is(err, NewError("no addresses found for example.org")));
  EXPECT_TRUE(Is(err, err));
  // A null error argument is no cause.
  EXPECT_EQ(Errorf("err_incomplete_read", Error())->Unwrap(), nullptr);
}

TEST_F(ErrorsTest, ErrorfMessageIsTranslatedWhenRead) {
  const Error err = Errorf("err_unexpected_status", 503);
  EXPECT_EQ(Message(err), "unexpected status: 503");
  SetLanguage("de");
  // The same error object now reads in German: it kept the key and the number 503, not the
  // finished English sentence.
  EXPECT_EQ(Message(err), "unerwarteter Status: 503");
}

TEST_F(ErrorsTest, NullErrors) {
  EXPECT_EQ(Message(Error()), "");
  EXPECT_TRUE(Is(Error(), Error()));
  EXPECT_FALSE(Is(NewError("x"), Error()));
  EXPECT_FALSE(Is(Error(), NewError("x")));
}

}  // namespace
}  // namespace i18n
