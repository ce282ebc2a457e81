# The two commands of the README: `make run` and `make test`. Both install
# what is missing first, so they work on a fresh Debian 12 machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
LTO_BUILD  ?= build-lto
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# Where `make install` puts the tools; DESTDIR, when given, is put before it.
PREFIX     ?= /usr/local

.PHONY: all deps test-deps build run test install package sanitize fuzz odr-check bench format vsix vscode-tools \
	check-format clean

all: build

deps:
	@bash scripts/install-deps.sh

# What only the tests use: the installation test's Debian tools, the
# picture checkers, and puppeteer-core (from npm, at the version the lock
# file names) to drive Debian's chromium.
# The editor extension's test adds its build tools (TypeScript, vsce) and
# code-server with the Node.js it runs on.
test-deps:
	@bash scripts/install-deps.sh test
	@test -d tests/browser/node_modules/puppeteer-core || \
	  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
	@$(MAKE) --no-print-directory vscode-tools
	@bash tests/editors/vscode/install.sh

# TypeScript and vsce at the versions editors/vscode's lock file names.
vscode-tools:
	@test editors/vscode/node_modules/.package-lock.json -nt editors/vscode/package-lock.json || \
	  (cd editors/vscode && npm ci --no-audit --no-fund --loglevel=error)

# The VS Code extension as $(BUILD)/quorvimble-structogram.vsix, for
# `code --install-extension`.
vsix: vscode-tools
	@mkdir -p $(BUILD)
	cd editors/vscode && ./node_modules/.bin/vsce package --no-dependencies \
	  --allow-missing-repository --skip-license -o $(abspath $(BUILD))/quorvimble-structogram.vsix

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# Only what the examples need, so that a first run shows diagrams soon.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target vons -j$(JOBS)
	@bash scripts/run-examples.sh $(BUILD)

test: build test-deps
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 300

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQVB_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS) --timeout 600

# The libFuzzer targets of fuzz/, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own, each run for
# FUZZ_SECONDS seconds; what they find lands in tests/data/fuzz/.
fuzz:
	@bash scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVB_FUZZ=ON $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@bash scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The tools, manual pages, completion, desktop entry and icon under
# $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, $(BUILD)/quorvimble_VERSION_ARCH.deb, for
# `apt install ./quorvimble_*.deb`; its Depends come from dpkg-shlibdeps.
package: build
	@bash scripts/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

# The two programs linked with link-time optimisation, which sees every
# definition of a name at once: two different definitions of one type or
# constant (undefined behaviour) fail the build.
odr-check: deps
	cmake -S . -B $(LTO_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS=-flto=auto -Wodr -Werror=odr" $(CMAKE_ARGS)
	cmake --build $(LTO_BUILD) -j$(JOBS) --target vons Qvb31E1

bench: build
	@bash scripts/run-benches.sh $(BUILD)

SOURCES = find . -path ./$(BUILD) -prune -o -path ./$(ASAN_BUILD) -prune -o \
	  -path ./$(FUZZ_BUILD) -prune -o -path ./$(LTO_BUILD) -prune -o \
	  -path ./.git -prune -o -name node_modules -prune -o \
	  \( -name '*.h' -o -name '*.cc' \) -print

format:
	$(SOURCES) | xargs clang-format -i

# Fails, naming each place, when a file differs from what `make format`
# would make of it.
check-format: deps
	$(SOURCES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(LTO_BUILD)
