/*
 * Tests reading a compile-commands database: splitting a command string into words the way a shell
 * does, taking one file's -D, -U and -imacros arguments in order, and the message a malformed
 * database throws. The last two tests write the database into a TempDir before calling
 * CompileCommands::Load.
 */
#include "cli/compile_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

TEST(CompileCommandsTest, CommandsSplitAsAShellSplitsThem) {
  // Single quotes keep everything literal, double quotes still honour backslash escapes, a
  // backslash outside quotes joins the space into the word, an empty quoted pair still yields one
  // empty word, and an empty command yields none.
  struct Case {
    const char* command;
    std::vector<std::string> words;
  } cases[] = {
      {"cc  -DA=1\t-c x.c", {"cc", "-DA=1", "-c", "x.c"}},
      {"cc '-DMSG=\"a b\"' x.c", {"cc", "-DMSG=\"a b\"", "x.c"}},
      {"cc \"-DP=\\\"q\\\" \\\\\" x.c", {"cc", "-DP=\"q\" \\", "x.c"}},
      {"cc -DA\\ B x.c", {"cc", "-DA B", "x.c"}},
      {"cc ''", {"cc", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommand(c.command), c.words) << c.command;
  }
}

TEST(CompileCommandsTest, EntriesGiveTheirMacroArgumentsInOrder) {
  TempDir temp;
  const std::string dir = temp.path();
  // The entry's file is relative to its directory dir+"b", so the lookup through dir+"s/../s/x.c"
  // matches only when both paths resolve to dir/s/x.c.
  temp.Write(
      "compile_commands.json",
      "[{\"directory\": \"" + dir +
          "b\", \"file\": \"../s/x.c\","
          " \"arguments\": [\"cc\", \"-D\", \"A\", \"-UB\", \"-imacros\","
          " \"m.h\", \"-O2\", \"-DC=2\", \"-c\", \"../s/x.c\"]}]");
  const CompileCommands db = CompileCommands::Load(dir);
  const auto args = db.MacrosOf(dir + "s/../s/x.c");
  ASSERT_TRUE(args.has_value());
  using Kind = MacroArgument::Kind;
  // -O2, -c and the source are dropped, leaving four; -D split from its value and -DC=2 joined are
  // both read, and -imacros m.h resolves against the entry's directory.
  ASSERT_EQ(args->size(), 4u);
  EXPECT_EQ((*args)[0].kind, Kind::kDefine);
  EXPECT_EQ((*args)[0].value, "A");
  EXPECT_EQ((*args)[1].kind, Kind::kUndefine);
  EXPECT_EQ((*args)[1].value, "B");
  EXPECT_EQ((*args)[2].kind, Kind::kInclude);
  EXPECT_EQ((*args)[2].value, dir + "b/m.h");
  EXPECT_EQ((*args)[3].value, "C=2");
  // A file the database does not name gives nullopt, not an empty list.
  EXPECT_FALSE(db.MacrosOf(dir + "s/y.c").has_value());
}

TEST(CompileCommandsTest, AMalformedDatabaseIsNamed) {
  TempDir temp;
  const std::string file = temp.path() + "compile_commands.json";
  struct Case {
    const char* json;
    std::string message;
  } cases[] = {
      {"{}", file + ": not an array of compile commands"},
      {"[{\"file\": \"x.c\"}]",
       file + ": entry 1 has no \"directory\" and \"file\""},
      {"[{\"directory\": \"/\", \"file\": \"x.c\"}]",
       file + ": entry 1 has neither \"arguments\" nor \"command\""},
      {"[{\"directory\": \"/\", \"file\": \"x.c\", \"arguments\": [1]}]",
       file + ": entry 1 has an argument not a string"},
  };
  for (const Case& c : cases) {
    temp.Write("compile_commands.json", c.json);
    try {
      // Load takes the database file's path here and a directory in the test above; messages count
      // entries from 1 and begin with that path.
      CompileCommands::Load(file);
      ADD_FAILURE() << c.json;
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // Truncated JSON throws as well, though only the exception's type is checked.
  temp.Write("compile_commands.json", "[");
  EXPECT_THROW(CompileCommands::Load(file), Exception);
}

}  // namespace
}  // namespace qvb
