# Thin wrappers: every target first installs what is missing, configures and builds. The game's
# targets (run, game, package) install only what building and running the game needs; the others
# also the test tools.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR ?= $(BUILD_DIR)/package

.PHONY: all deps test-deps configure-game configure build game run test soak bench sanitize \
	package package-check clean

all: build

deps:
	./scripts/install-deps

test-deps:
	./scripts/install-deps --tests

# The same build folder serves both: the game's configuration leaves the tests out.
configure-game: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DBUILD_TESTING=OFF

configure: test-deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DBUILD_TESTING=ON

# Everything: the game, the tests and the benchmark.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The game alone: the program with its pictures and tunes.
game: configure-game
	cmake --build $(BUILD_DIR) -j $(JOBS) --target corsalba

run: game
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

# Start-up, memory, CPU and handler times of the game, as one table of medians.
bench: build
	./$(BUILD_DIR)/bench/corsalba_bench

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
sanitize: test-deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORSALBA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian source package (corsalba_<version>.dsc and its tarball) made from a copy of the
# source, and the binary package corsalba_<version>_<arch>.deb built from it by
# dpkg-buildpackage, all written into $(PACKAGE_DIR).
package: deps
	./packaging/build-package . $(PACKAGE_DIR) $(JOBS)

# Installs that package into a temporary root, starts it there and purges it (also part of
# `make test`).
package-check: package configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target corsalba_installed_files_probe
	./packaging/check-package $(PACKAGE_DIR) $(BUILD_DIR)/tests/packaging/corsalba_installed_files_probe

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
