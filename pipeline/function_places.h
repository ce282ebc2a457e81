// Where each function of a source stands, in lines and columns: for
// editors, which show a function's diagram beside the cursor and move the
// cursor to where a block came from.
#ifndef QVB_PIPELINE_FUNCTION_PLACES_H_
#define QVB_PIPELINE_FUNCTION_PLACES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvb {

// A position in a source: line and column from 1, the column counted in
// bytes of its line.
struct SourcePosition {
  int line = 0;
  int column = 0;
};

struct FunctionPlace {
  // The name as written (`A::f`, `~A`), or the declaration on one line
  // when the declarator hides it.
  std::string name;
  SourcePosition declaration;  // its first byte
  SourcePosition body;         // the body's `{` (or `<%`)
  SourcePosition end;          // its closing `}`, or the source's last byte
  bool closed = false;
};

// Every function a conversion of `source` meets (WalkSource), in order.
std::vector<FunctionPlace> ListFunctionPlaces(std::string_view source);

// The first of `places` whose declaration or body holds `line`: a line
// inside a lambda or a local class is its enclosing function's; of two
// functions on one line, the first. `nth`, when given, is told how many
// functions before it are declared on its line.
std::optional<FunctionPlace> FunctionHolding(
    const std::vector<FunctionPlace>& places, int line, int* nth = nullptr);

}  // namespace qvb

#endif  // QVB_PIPELINE_FUNCTION_PLACES_H_
