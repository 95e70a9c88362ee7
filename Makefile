# make run: set up a fresh Debian machine, build, start the application.
# make test: the same set-up and build, then every test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build configure native-tests ui-tests e2e-tests install-desktop clean

run: build install-desktop
	./$(BUILD_DIR)/phorvex

# Registers the built application with the desktop for this user: Open With in file managers
# (Phorvex, Inspect in Phorvex, Phorvex Preview) and the preview plug-in.
install-desktop: build
	./scripts/install-desktop.sh $(BUILD_DIR)

test: build
	$(MAKE) native-tests ui-tests e2e-tests

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	@if [ -f ui/vite.config.ts ]; then npm run --silent build:ui; fi
	cmake --build $(BUILD_DIR) -j $(JOBS)

native-tests:
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

ui-tests:
	@if [ -f ui/vite.config.ts ]; then npm run --silent test:ui; else echo "no page tests yet"; fi

e2e-tests:
	@if [ -x tests/e2e/run.sh ]; then tests/e2e/run.sh $(BUILD_DIR); else echo "no browser tests yet"; fi

clean:
	rm -rf $(BUILD_DIR)
