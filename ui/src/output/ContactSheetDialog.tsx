import { helpPages } from "../help/helpTopics";
import { selectFilteredPhotos } from "../photos/useFilteredPhotos";
import { useStore } from "../store/store";
import { OutputDialogFrame } from "./OutputDialogFrame";
import type { UiStore } from "../store/types";

// Photos with a resolved place, among the selection or else the Library's photos.
function placedCount(s: UiStore): number {
  const photos = s.selectedIds.size > 0 ? s.photos.filter((p) => s.selectedIds.has(p.id)) : selectFilteredPhotos(s);
  return photos.filter((p) => p.place !== null && p.place !== "").length;
}

function OptionGroup<T extends string>(props: {
  title: string;
  options: [T, string][];
  value: T;
  onChange: (value: T) => void;
}) {
  return (
    <div className="sheet-option-group">
      <h4>{props.title}</h4>
      <div className="view-toggle" role="group" aria-label={props.title}>
        {props.options.map(([value, label]) => (
          <button
            key={value}
            type="button"
            className={value === props.value ? "active" : ""}
            aria-pressed={value === props.value}
            onClick={() => props.onChange(value)}
          >
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}

const ORIENTATIONS: ["portrait" | "landscape", string][] = [
  ["portrait", "Portrait"],
  ["landscape", "Landscape"],
];
const THEMES: ["light" | "dark", string][] = [
  ["light", "Light"],
  ["dark", "Dark"],
];

export function ContactSheetDialog() {
  const flow = useStore((s) => s.contactSheetFlow);
  const generating = useStore((s) => s.generatingContactSheet);
  const placed = useStore((s) => (s.contactSheetFlow.open && s.contactSheetFlow.format === "table" ? placedCount(s) : 0));
  const setOrientation = useStore((s) => s.setContactSheetOrientation);
  const setTheme = useStore((s) => s.setContactSheetTheme);
  const close = useStore((s) => s.closeContactSheetOptions);
  const confirm = useStore((s) => s.confirmContactSheetOptions);

  if (!flow.open) return null;
  const kind = flow.format === "table" ? "Table" : "Grid";
  const heading = `Contact Sheet (${kind}) for ${flow.targetCount} photo${flow.targetCount === 1 ? "" : "s"}`;

  return (
    <OutputDialogFrame
      heading={heading}
      help={helpPages.contactSheets}
      busy={generating}
      actionLabel="Choose destination & generate…"
      busyLabel="Generating…"
      onCancel={close}
      onAction={() => void confirm()}
    >
      {flow.format === "table" && placed > 0 && (
        <p className="sheet-note">
          {placed} of {flow.targetCount} will show a resolved location in the Place column.
        </p>
      )}
      <OptionGroup title="Orientation" options={ORIENTATIONS} value={flow.orientation} onChange={setOrientation} />
      <OptionGroup title="Theme" options={THEMES} value={flow.theme} onChange={setTheme} />
    </OutputDialogFrame>
  );
}
