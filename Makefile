# The two commands: `make play` opens the game, `make test` runs every test.
# Both install missing packages first and build what changed. `make package` builds the .deb.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: play test package

define prepare
	@bash scripts/install-deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo > $(BUILD_DIR).configure.log || (cat $(BUILD_DIR).configure.log; exit 1)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
endef

play:
	$(prepare)
	./$(BUILD_DIR)/quibo

test:
	$(prepare)
	@cd $(BUILD_DIR) && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

package:
	$(prepare)
	@cmake --build $(BUILD_DIR) --target package
	@ls $(BUILD_DIR)/package/*.deb $(BUILD_DIR)/package/*.ddeb
