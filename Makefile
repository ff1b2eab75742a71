# The door's two everyday commands: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# WERROR=ON makes every compiler warning an error (CI builds so).
WERROR ?= OFF

.PHONY: all deps configure build test play package fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

# `make build` builds alone; `make test`, `make play` and CI first install what is missing.
configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVAR_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory build
	@bash scripts/run-tests.sh $(BUILD)

# Builds quietly: the build's output is shown only when the build fails.
play: deps
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelvar kelvar-questions >$(BUILD)/play-build.log 2>&1 \
	  || { grep -E -A4 'error|Error' $(BUILD)/play-build.log || cat $(BUILD)/play-build.log; exit 1; }
	@bash scripts/lay-demo.sh $(BUILD)
	@cd $(BUILD)/demo && ../kelvar LOCAL

# A .deb and a .tar.gz in $(BUILD)/packages, from a build of the programs alone; lintian checks the
# .deb.
package: deps
	@cmake -S . -B $(BUILD)/package -DKELVAR_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)/package -j $(JOBS) >$(BUILD)/package/build.log 2>&1 \
	  || { grep -E -A4 'error|Error' $(BUILD)/package/build.log || cat $(BUILD)/package/build.log; exit 1; }
	@bash scripts/check-package.sh $(BUILD)/package $(BUILD)/packages
	@ls $(BUILD)/packages/*.deb $(BUILD)/packages/*.tar.gz

clean:
	rm -rf $(BUILD)

# Each libFuzzer target for a while (FUZZ_SECONDS each) on its kept corpus.
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash scripts/fuzz-smoke.sh $(CURDIR) $(BUILD)/fuzz $(FUZZ_SECONDS)

# The door's figures (CPU at rest, echo latency, start-up, file display, memory, many nodes).
.PHONY: bench
bench: build
	@$(BUILD)/kelvar_bench $(BUILD)
