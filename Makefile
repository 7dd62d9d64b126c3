# Two commands are all a newcomer needs: `make run` and `make test`.
# Each target installs what it is missing first (Debian packages, by purpose:
# scripts/install-deps.sh run, test, fuzz, package).

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
PKG_BUILD  ?= build-package
WIN_BUILD  ?= build-windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: all deps deps-run configure configure-run build test run test-sanitize test-tsan fuzz bench package windows format clean

all: build

# What the tests need (and building); deps-run only what building and running need.
deps:
	@bash scripts/install-deps.sh test

deps-run:
	@bash scripts/install-deps.sh run

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

configure-run: deps-run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The two programs only, not the tests.
RUN_TARGETS = vesk vesk-cli
run: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS) -- --no-print-directory
	@bash scripts/run.sh $(BUILD)

# The same tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The framework, window-command and engine tests once more, built with
# ThreadSanitizer: the background steps, the boxes they hand to the interface
# thread, the commands around them, and the threads that hash checksums. Qt
# and GLib are not built with it; the suppressions leave out only what happens
# inside them. Run without address randomisation
# (setarch -R), which this compiler's ThreadSanitizer cannot map around.
TSAN_OPTIONS_ALL = suppressions=$(CURDIR)/tests/framework/qt.tsan.supp halt_on_error=1
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target framework_tests app_tests engine_tests -- --no-print-directory
	@norandom=$$(command -v setarch >/dev/null && echo "setarch $$(uname -m) -R"); \
	for tests in framework/framework_tests app/app_tests engine/engine_tests; do \
	  echo "ThreadSanitizer: $$tests"; \
	  TSAN_OPTIONS="$(TSAN_OPTIONS_ALL)" QT_QPA_PLATFORM=offscreen \
	    $$norandom $(TSAN_BUILD)/tests/$$tests --gtest_brief=1 || exit 1; \
	done

# Coverage-guided fuzzing of the description reader (clang, libFuzzer), for a bounded time.
fuzz:
	@bash scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_read_description
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# With a Windows build beside (make windows), the Windows window's start under Wine too.
bench: build
	@bash bench/run.sh $(BUILD)
	@bash bench/recovery.sh $(BUILD)
	@if [ -f $(WIN_BUILD)/bench/vesk-window-start.exe ]; then bash bench/windows-start.sh $(WIN_BUILD); fi

# The two Debian packages, $(PKG_BUILD)/vesk-cli_VERSION_ARCH.deb and
# vesk_VERSION_ARCH.deb (scripts/build-package.sh: CPack, for /usr with Debian's
# compiler and linker flags, only what they hold, the same bytes for the same
# commit). packaging/check-package.sh checks them as CI does.
package:
	@bash scripts/install-deps.sh package
	@JOBS=$(JOBS) bash scripts/build-package.sh $(PKG_BUILD)

# The engine and vesk-cli cross-built for Windows (mingw-w64) into $(WIN_BUILD),
# their tests run under Wine; installs mingw-w64 and Wine when they are missing.
windows:
	@WINDOWS_BUILD=$(WIN_BUILD) LINUX_BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/windows.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# First the desktop files that a window started from $(BUILD) wrote into the
# home (vesk --forget-desktop), then the build folders.
clean:
	-@if [ -x $(BUILD)/shell/vesk ]; then $(BUILD)/shell/vesk --forget-desktop; fi
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(PKG_BUILD) $(WIN_BUILD)
