# Thin front for the CMake presets. `make run` installs what the program needs, builds it alone
# and plays; `make test` installs what the tests need and runs the whole suite in a release build
# and in a sanitizer build, then fuzzes; `make` builds everything in build/release; `make
# install PREFIX=DIR` installs the program, the tools and their manual pages; `make windows`
# cross-builds pasianssi.exe; `make package` makes the Debian package and the Windows zip.
.PHONY: all run test release program windows sanitize fuzz coverage bench install package clean

SHELL := bash
.SHELLFLAGS := -eo pipefail -c

FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local

# The Debian packages each command needs.
PROGRAM_PACKAGES := cmake ninja-build g++
TOOL_PACKAGES := $(PROGRAM_PACKAGES) libhwy-dev libcli11-dev nlohmann-json3-dev
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix
TEST_PACKAGES := $(TOOL_PACKAGES) $(WINDOWS_PACKAGES) libgtest-dev googletest binutils valgrind \
	clang libclang-rt-dev chromium groff-base wine wine64 slurm-wlm munge parallel shellcheck \
	dpkg-dev lintian man-db
PACKAGE_PACKAGES := $(TOOL_PACKAGES) $(WINDOWS_PACKAGES) dpkg-dev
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

# The Debian package and the Windows zip, in build/package, from the release and Windows builds.
package: release windows
	$(call install,$(PACKAGE_PACKAGES))
	@packaging/package.sh build/release build/windows build/package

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
	@$(MAKE) --no-print-directory windows
	@echo "== Building the release build (build/release), warnings as errors"
	$(call build,release,-DPASIANSSI_WERROR=ON -DPASIANSSI_WINDOWS_BUILD=$(CURDIR)/build/windows)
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
