// UiStore: the main window's one store, made of the slices of this folder.
import type { StateCreator } from "zustand";
import type { CatalogSlice } from "./catalogSlice";
import type { FlowsSlice } from "./flowsSlice";
import type { FolderSlice } from "./folderSlice";
import type { FrameSlice } from "./frameSlice";
import type { LibrarySlice } from "./librarySlice";
import type { PhotoListSlice } from "./photoListSlice";
import type { SettingsSlice } from "./settingsSlice";
import type { CheckupSlice } from "./checkupSlice";
import type { InsightsSlice } from "./insightsSlice";
import type { PreferencesSlice } from "./preferencesSlice";
import type { StatsTabSlice } from "./statsTabSlice";
import type { UpdateSlice } from "./updateSlice";

export type UiStore = CatalogSlice &
  PhotoListSlice &
  LibrarySlice &
  FolderSlice &
  FrameSlice &
  SettingsSlice &
  FlowsSlice &
  StatsTabSlice &
  InsightsSlice &
  PreferencesSlice &
  UpdateSlice &
  CheckupSlice;

export type Slice<T> = StateCreator<UiStore, [], [], T>;
