# Thin front for the CMake presets. `make run` installs what the program needs, builds it alone
# and plays; `make test` installs what the tests need and runs the whole suite in a release build
# and in a sanitizer build, then fuzzes; `make` builds everything in build/release; `make
# install PREFIX=DIR` installs the program, the tools and their manual pages; `make windows`
# cross-builds pasianssi.exe; `make package` builds the Debian package with dpkg-buildpackage
# and makes the Windows zip.
.PHONY: all run test release program windows sanitize fuzz coverage bench install package clean

SHELL := bash
.SHELLFLAGS := -eo pipefail -c

FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local

# The Debian packages each command needs. The program and the tools are built from the Debian
# package's Build-Depends, read from debian/control but for the debhelper add-ons that only the
# package's build uses; the program alone needs only the build tools among them.
open := (
BUILD_DEPENDS := $(shell awk '/^Build-Depends:/ { f = 1; next } f && /^ / { print; next } { f = 0 }' \
	debian/control | sed 's/[ ,]//g; s/$(open).*//')
TOOL_PACKAGES := $(filter-out debhelper-compat dh-sequence-%,$(BUILD_DEPENDS))
PROGRAM_PACKAGES := $(filter cmake ninja-build g++,$(TOOL_PACKAGES))
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix
TEST_PACKAGES := $(TOOL_PACKAGES) $(WINDOWS_PACKAGES) libgtest-dev googletest binutils valgrind \
	clang libclang-rt-dev chromium chromium-driver python3-selenium tidy groff-base wine wine64 \
	slurm-wlm munge parallel shellcheck clang-format nodejs dpkg-dev lintian man-db
BENCH_PACKAGES := $(TOOL_PACKAGES) libbenchmark-dev time

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

# Installs the packages of the list that this machine lacks, and says which.
define install
	@missing=""; \
	for package in $(1); do dpkg -s "$$package" >/dev/null 2>&1 || missing="$$missing $$package"; done; \
	if [[ -n $$missing ]]; then \
		echo "== Installing$$missing"; \
		$(SUDO) apt-get update -qq; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi
endef

# Builds a preset quietly; its log is shown when the build fails.
define build
	@cmake --preset $(1) $(2) >build/$(1).log 2>&1 && cmake --build --preset $(1) >>build/$(1).log 2>&1 \
		|| { cat build/$(1).log; echo "== Building $(1) FAILED"; exit 1; }
endef

# ctest's lines for the tests that passed are left out; failures come in full, with the summary.
define run_tests
	@ctest --preset $(1) -j 2 2>&1 | grep -v -E '^ +Start +[0-9]+:|Test +#[0-9]+: .* +Passed +[0-9.]+ sec$$'
endef

all: release

build:
	@mkdir -p build
.PHONY: build

release: build
	$(call install,$(TOOL_PACKAGES) libgtest-dev)
	cmake --preset release >/dev/null
	cmake --build --preset release

# Builds only what it installs, with the options build/release already has (make test's
# included), so that neither this nor the next make test rebuilds the rest.
install: build
	$(call install,$(TOOL_PACKAGES) libgtest-dev)
	cmake --preset release >/dev/null
	cmake --build --preset release --target pasianssi pasianssi-census pasianssi-replay completions
	cmake --install build/release --prefix "$(PREFIX)"

# The Debian package, built by dpkg-buildpackage from a copy of the tree, and the Windows zip from
# the Windows build, in build/package; dpkg-checkbuilddeps asks whether the package's
# Build-Depends are met, and apt installs them when not.
package: windows
	$(call install,dpkg-dev)
	@dpkg-checkbuilddeps >/dev/null 2>&1 || { \
		echo "== Installing the Build-Depends of debian/control"; \
		$(SUDO) apt-get update -qq; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./ >/dev/null; }
	@echo "== Building the Debian package and the Windows zip (build/package)"
	@packaging/package.sh build/windows build/package

program: build
	$(call install,$(PROGRAM_PACKAGES))
	@echo "== Building pasianssi (build/program)"
	$(call build,program)

run: program
	@./build/program/pasianssi

# pasianssi.exe for 64-bit Windows, linked whole so that it runs alone.
windows: build
	$(call install,$(WINDOWS_PACKAGES) googletest)
	@echo "== Building pasianssi.exe and its tests for Windows (build/windows)"
	$(call build,windows)

sanitize: build
	$(call install,$(TEST_PACKAGES))
	$(call build,sanitize)

test: build
	$(call install,$(TEST_PACKAGES))
	@$(MAKE) --no-print-directory package
	@echo "== Building the release build (build/release), warnings as errors"
	$(call build,release,-DPASIANSSI_WERROR=ON -DPASIANSSI_WINDOWS_BUILD=$(CURDIR)/build/windows \
		-DPASIANSSI_PACKAGES=$(CURDIR)/build/package)
	@echo "== Running the tests in the release build, the Windows ones under Wine"
	$(call run_tests,release)
	@echo "== Building with AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize)"
	$(call build,sanitize)
	@echo "== Running the tests in the sanitizer build"
	$(call run_tests,sanitize)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=30

# Each fuzz target for FUZZ_SECONDS, from the seed corpus in tests/fuzz/corpus; new inputs are
# kept in build/fuzz/corpus, never in the repository.
fuzz: build
	$(call install,$(TEST_PACKAGES))
	@echo "== Building the fuzz targets with clang (build/fuzz)"
	$(call build,fuzz)
	@tests/fuzz/run.sh $(FUZZ_SECONDS)

# Line and branch coverage of src/ and tools/ from the whole suite: build/coverage/html and a
# line a folder.
coverage: build
	$(call install,$(TEST_PACKAGES) gcovr)
	@echo "== Building with coverage (build/coverage)"
	$(call build,coverage)
	@echo "== Running the tests for their coverage"
	@tests/coverage.sh

bench: build
	$(call install,$(BENCH_PACKAGES))
	@echo "== Building the benchmarks (build/bench)"
	$(call build,bench)
	./build/bench/bench/engine_bench
	./build/bench/bench/kernel_bench
	bench/census.sh
	bench/mode_s.sh
	bench/startup.sh

clean:
	rm -rf build
