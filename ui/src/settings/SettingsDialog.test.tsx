// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { testRoot } from "../app/testRoot";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({
  getQuicklookStatus: vi.fn(),
  setQuicklookEnabled: vi.fn(),
  setDefaultMetadata: vi.fn(),
}));
vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));

const { useStore } = await import("../store/store");
const { SettingsDialog } = await import("./SettingsDialog");

const view = testRoot();
const initial = useStore.getState();

beforeEach(() => {
  for (const fn of Object.values(commands)) fn.mockReset();
  useStore.setState(initial, true);
  view.render(<SettingsDialog />);
});

const button = (text: string) => [...view.host.querySelectorAll("button")].find((b) => b.textContent === text)!;
const flush = () => act(async () => await new Promise((r) => setTimeout(r, 0)));
const label = () => view.host.querySelector(".toggle-label")?.textContent;
const toggle = () => view.host.querySelector<HTMLButtonElement>('[role="switch"]')!;

describe("the preview plug-in switch", () => {
  it("asks on every visit, shows Checking… only before the first answer, and rolls back a refused change", async () => {
    let answer!: (s: { installed: boolean; enabled: boolean; built: boolean }) => void;
    commands.getQuicklookStatus.mockImplementationOnce(() => new Promise((r) => (answer = r)));
    act(() => useStore.getState().openSettings());
    act(() => button("File Manager").click());
    expect(label()).toBe("Checking…");
    expect(toggle().disabled).toBe(true);
    await act(async () => answer({ installed: true, enabled: false, built: true }));
    expect(label()).toBe("Show photos in Phorvex Preview");

    commands.setQuicklookEnabled.mockRejectedValue("Couldn't change the Quick Look setting: not allowed");
    commands.getQuicklookStatus.mockResolvedValue({ installed: true, enabled: false, built: true });
    act(() => toggle().click());
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    await flush();
    expect(toggle().getAttribute("aria-checked")).toBe("false");
    expect(view.host.querySelector(".settings-error")?.textContent).toBe(
      "Couldn't change the Phorvex Preview setting: not allowed",
    );

    act(() => button("Metadata").click());
    commands.getQuicklookStatus.mockReturnValue(new Promise(() => undefined));
    act(() => button("File Manager").click());
    expect(commands.getQuicklookStatus).toHaveBeenCalledTimes(3);
    expect(label()).toBe("Show photos in Phorvex Preview");
    expect(view.host.querySelector(".settings-error")).toBeNull();
  });

  it("tells the way in on this desktop: the file manager's Open With", () => {
    commands.getQuicklookStatus.mockReturnValue(new Promise(() => undefined));
    act(() => useStore.getState().openSettings());
    act(() => button("File Manager").click());
    const text = view.host.querySelector(".settings-section")!.textContent!;
    expect(text).toContain("Right-click a RAW file in the file manager and choose Open With › Phorvex Preview to see");
    expect(text).toContain("Turn this off to stop Phorvex Preview showing photos.");
    expect(text).not.toMatch(/Space|Quick Look|Finder|macOS/);
  });

  it.each([
    ["a failed status read", null, "Phorvex Preview isn't available in this build", false],
    ["a copy built without the plug-in", { installed: false, enabled: false, built: false }, "Phorvex Preview isn't available in this build", false],
    ["a built plug-in nobody registered", { installed: false, enabled: false, built: true }, "Phorvex Preview isn't registered with this desktop yet", true],
  ])("%s", async (_case, status, text, howToRegister) => {
    if (status === null) commands.getQuicklookStatus.mockRejectedValue("get_quicklook_status is not available");
    else commands.getQuicklookStatus.mockResolvedValue(status);
    act(() => useStore.getState().openSettings());
    act(() => button("File Manager").click());
    await flush();
    expect(label()).toBe(text);
    expect(toggle().disabled).toBe(true);
    const register = view.host.querySelector(".settings-register")?.textContent ?? null;
    expect(register !== null).toBe(howToRegister);
    if (register !== null) expect(register).toContain("make install-desktop");
  });
});

describe("the Library tab", () => {
  it("counts in the singular, asks in the plural and starts over when the dialog closes", () => {
    act(() => useStore.setState({ photos: [photo(1)], settingsOpen: true }));
    act(() => button("Library").click());
    expect(view.host.textContent).toContain("1 photo currently indexed.");
    act(() => button("Clear library…").click());
    expect(view.host.textContent).toContain("Remove all 1 photos and folders from the catalog index?");
    act(() => button("Close").click());
    act(() => useStore.getState().openSettings());
    expect(button("Clear library…")).toBeDefined();
  });

  it("with no photos the clear button is disabled", () => {
    act(() => useStore.setState({ settingsOpen: true }));
    act(() => button("Library").click());
    expect(button("Clear library…").disabled).toBe(true);
  });
});

describe("the default fields", () => {
  it("leaving a field unchanged still saves both texts, an empty one as none", async () => {
    commands.setDefaultMetadata.mockResolvedValue(null);
    act(() => useStore.setState({ settingsOpen: true, defaultMetadata: { copyright: "© Ada", artist: null } }));
    const copyright = view.host.querySelector<HTMLInputElement>('input[placeholder="© 2026 Your Name"]')!;
    expect(copyright.value).toBe("© Ada");
    await act(async () => {
      copyright.focus();
      copyright.blur();
    });
    expect(commands.setDefaultMetadata).toHaveBeenCalledWith("© Ada", null);
  });
});
