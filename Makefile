# Thin wrappers: every target first installs what is missing, configures and builds.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test soak bench clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/corsalba

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The monkey test with a million events instead of the usual twenty thousand (about two
# minutes here); CORSALBA_MONKEY_SEED=n picks another stream.
SOAK_EVENTS ?= 1000000
SOAK_TIME_LIMIT_MS ?= 86400000
soak: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen CORSALBA_MONKEY_EVENTS=$(SOAK_EVENTS) \
		QTEST_FUNCTION_TIMEOUT=$(SOAK_TIME_LIMIT_MS) ./tests/robustness/tst_monkey

bench: build
	@echo "make bench: no benchmark is built yet"

clean:
	rm -rf $(BUILD_DIR)
