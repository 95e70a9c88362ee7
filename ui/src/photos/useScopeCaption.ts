import { useStore } from "../store/store";
import { scopeCaption } from "./scopeCaption";

export function useScopeCaption(): string {
  const folders = useStore((s) => s.folders);
  const selected = useStore((s) => s.selectedFolderIds);
  return scopeCaption(folders, selected);
}
