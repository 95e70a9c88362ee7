// Changing the settings the native side keeps: the page shows a change at once and puts the
// previous value back when the command fails.
import { commands, errorText } from "../bridge/commands";
import type { DefaultMetadata } from "../bridge/types";
import type { Slice } from "./types";

export interface PreferencesSlice {
  setWriteMode(mode: "sidecar" | "direct"): Promise<void>;
  setDefaultMetadata(copyright: string | null, artist: string | null): Promise<void>;
}

// What the native side stores: each text trimmed, a blank one as no value.
export function storedDefault(text: string | null): string | null {
  const trimmed = text?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

export const createPreferencesSlice: Slice<PreferencesSlice> = (set, get) => ({
  setWriteMode: async (mode) => {
    const previous = get().writeMode;
    set({ writeMode: mode });
    try {
      await commands.setWriteMode(mode);
    } catch (err) {
      set({ writeMode: previous });
      get().showToast(`Couldn't change write mode: ${errorText(err)}`);
    }
  },
  setDefaultMetadata: async (copyright, artist) => {
    const previous = get().defaultMetadata;
    const next: DefaultMetadata = { copyright: storedDefault(copyright), artist: storedDefault(artist) };
    set({ defaultMetadata: next });
    try {
      await commands.setDefaultMetadata(copyright, artist);
    } catch (err) {
      set({ defaultMetadata: previous });
      get().showToast(`Couldn't save defaults: ${errorText(err)}`);
    }
  },
});
