# Thin wrappers: every target first installs what is missing, configures and builds.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench package package-check clean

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

bench: build
	@echo "make bench: no benchmark is built yet"

# The Debian package corsalba_<version>_<arch>.deb, written into the build folder.
package: build
	cmake --build $(BUILD_DIR) --target package

# Installs that package into a temporary root and starts it there (also part of `make test`).
package-check: package
	./packaging/check-package $(BUILD_DIR) $(BUILD_DIR)/tests/packaging/corsalba_installed_files_probe

clean:
	rm -rf $(BUILD_DIR)
