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
    let answer!: (s: { installed: boolean; enabled: boolean }) => void;
    commands.getQuicklookStatus.mockImplementationOnce(() => new Promise((r) => (answer = r)));
    act(() => useStore.getState().openSettings());
    act(() => button("File manager").click());
    expect(label()).toBe("Checking…");
    expect(toggle().disabled).toBe(true);
    await act(async () => answer({ installed: true, enabled: false }));
    expect(label()).toBe("Use Phorvex for the preview plug-in on RAW files");

    commands.setQuicklookEnabled.mockRejectedValue("This copy of Phorvex has no preview plug-in to change.");
    commands.getQuicklookStatus.mockResolvedValue({ installed: true, enabled: false });
    act(() => toggle().click());
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    await flush();
    expect(toggle().getAttribute("aria-checked")).toBe("false");
    expect(view.host.querySelector(".settings-error")?.textContent).toBe("This copy of Phorvex has no preview plug-in to change.");

    act(() => button("Metadata").click());
    commands.getQuicklookStatus.mockReturnValue(new Promise(() => undefined));
    act(() => button("File manager").click());
    expect(commands.getQuicklookStatus).toHaveBeenCalledTimes(3);
    expect(label()).toBe("Use Phorvex for the preview plug-in on RAW files");
    expect(view.host.querySelector(".settings-error")).toBeNull();
  });

  it("a failed status read shows the switch as not available", async () => {
    commands.getQuicklookStatus.mockRejectedValue("get_quicklook_status is not available in this build yet");
    act(() => useStore.getState().openSettings());
    act(() => button("File manager").click());
    await flush();
    expect(label()).toBe("The preview plug-in isn't available in this build");
    expect(toggle().disabled).toBe(true);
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
