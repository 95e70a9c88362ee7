import { openHelp } from "./helpTopics";

// A small "?" beside a heading; its click opens the help page and goes no further.
export function HelpButton({ url, topic }: { url: string; topic: string }) {
  return (
    <button
      type="button"
      className="help-link"
      title={`Help: ${topic}`}
      aria-label={`Help: ${topic}`}
      onClick={(e) => {
        e.stopPropagation();
        e.preventDefault();
        openHelp(url);
      }}
    >
      ?
    </button>
  );
}
